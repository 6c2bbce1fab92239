#pragma once
// Reading a Date header.

#include <string_view>

namespace qnf {

// Parses a date-time as mail carries it (RFC 5322 and its obsolete forms:
// optional day name, two- or three-digit years, named and military zones,
// missing seconds, comments; also "01-Jan-2024", "2002/09/14" and the
// asctime order "Mon Jan  1 10:00:00 2024"). The day and time are read
// whenever they can be: a year of three digits, or of four with a leading
// zero ("0102"), counts from 1900; a zone may lack its sign ("0530"), carry
// two ("+-0500": the last counts) or follow "GMT" ("GMT+1"); a zone that
// is missing or cannot be read ("01800") counts as UTC; text after the
// date and its zone is ignored. The instant is converted to the process's
// local time and given as days since 1899-12-30 00:00 with the time of day
// as the fraction. 0 when no day, month and year can be read, when a field
// is out of range, or when the date lies before 1900.
double ParseMailDate(std::string_view text);

}  // namespace qnf
