#pragma once
// The character set that an HTML text declares for itself, in a
// <meta charset="..."> or a <meta http-equiv="Content-Type"
// content="text/html; charset=..."> element. Only read here; converting
// is left to whoever shows the text.

#include <functional>
#include <string>
#include <string_view>

namespace qnf {

// The label of the first meta element of `html` that declares a charset
// `accepted` takes, read as the HTML Standard's prescan of a byte stream
// reads it: comments, other tags and their attributes are stepped over,
// attribute names are compared without letter case, a content attribute
// counts only beside http-equiv="content-type", and a meta element's first
// declaration is its only one. Unlike the prescan, the whole text is read,
// not just its first 1024 bytes, as a browser also follows a declaration
// that it meets later. "" when there is none. Linear in the text's size;
// `html` is untrusted.
std::string HtmlMetaCharset(std::string_view html, const std::function<bool(std::string_view)> &accepted);

}  // namespace qnf
