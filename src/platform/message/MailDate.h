#pragma once
// Reading a Date header.

#include <string_view>

namespace qnf {

// Parses a date-time as mail carries it (RFC 5322 and its obsolete forms:
// optional day name, two- or three-digit years, named and military zones,
// missing seconds, comments; also "01-Jan-2024" and the asctime order
// "Mon Jan  1 10:00:00 2024"). A missing zone counts as UTC. The instant
// is converted to the process's local time and given as days since
// 1899-12-30 00:00 with the time of day as the fraction. 0 when the text
// is not a readable date or lies before 1900.
double ParseMailDate(std::string_view text);

}  // namespace qnf
