// The charset an HTML text declares in its own meta elements.

#include <gtest/gtest.h>

#include <string>

#include "platform/message/HtmlCharset.h"

namespace qnf {
namespace {

bool AnyLabel(std::string_view) { return true; }

TEST(HtmlMetaCharset, ReadsMetaElementsAsThePrescanDoes) {
  const struct {
    const char *html;
    const char *label;
  } rows[] = {
      {"<meta charset=big5>", "big5"},
      {"<META CHARSET=\"Big5\">", "big5"},
      {"<meta charset='gb2312' >", "gb2312"},
      {"<meta/charset=koi8-r>", "koi8-r"},
      {"<meta  charset = big5 >", "big5"},
      {"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\"></head>", "big5"},
      {"<meta content='text/html;charset=\"koi8-r\"' http-equiv=content-type>", "koi8-r"},
      {"<meta http-equiv=content-type content=\"text/html; charset = utf-8 ; x=y\">", "utf-8"},
      {"<meta http-equiv=content-type content=\"charsetx; charset=big5\">", "big5"},
      // A content attribute counts only beside http-equiv="content-type".
      {"<meta content=\"text/html; charset=big5\">", ""},
      {"<meta http-equiv=refresh content=\"text/html; charset=big5\">", ""},
      // The charset attribute wins over content; the first of a name counts.
      {"<meta http-equiv=content-type content=\"charset=big5\" charset=koi8-r>", "koi8-r"},
      {"<meta charset=koi8-r content=\"charset=big5\" http-equiv=content-type>", "koi8-r"},
      {"<meta charset=big5 charset=koi8-r>", "big5"},
      // The first meta element that declares one.
      {"<meta name=generator content=x><meta charset=big5><meta charset=koi8-r>", "big5"},
      // Comments, other tags' attributes and markup declarations hide a meta.
      {"<!-- <meta charset=koi8-r> --><meta charset=big5>", "big5"},
      {"<!--><meta charset=big5>", "big5"},
      {"<!-- unclosed <meta charset=big5>", ""},
      {"<a title=\"<meta charset=koi8-r>\"><meta charset=big5>", "big5"},
      {"<!DOCTYPE html><?xml version=1.0?></p><meta charset=big5>", "big5"},
      {"<metax charset=big5>", ""},
      {"<meta>", ""},
      {"", ""},
      {"<meta charset=big5", "big5"},
      {"<meta charset=", ""},
  };
  for (const auto &row : rows) EXPECT_EQ(HtmlMetaCharset(row.html, AnyLabel), row.label) << row.html;
}

TEST(HtmlMetaCharset, SkipsLabelsNotAccepted) {
  auto known = [](std::string_view label) { return label == "big5"; };
  EXPECT_EQ(HtmlMetaCharset("<meta charset=x-none><meta charset=big5>", known), "big5");
  EXPECT_EQ(HtmlMetaCharset("<meta charset=x-none>", known), "");
}

// Hostile texts read in linear time.
TEST(HtmlMetaCharset, LongHostileTextsReadQuickly) {
  std::string metas, attributes = "<meta", contents = "<meta http-equiv=content-type content=\"";
  for (int i = 0; i < 100000; ++i) {
    metas += "<meta charset=x";
    attributes += " charset=x";
    contents += "charset charset ";
  }
  EXPECT_EQ(HtmlMetaCharset(metas, [](std::string_view) { return false; }), "");
  EXPECT_EQ(HtmlMetaCharset(attributes + ">", AnyLabel), "x");
  EXPECT_EQ(HtmlMetaCharset(contents + "\">", AnyLabel), "");
}

}  // namespace
}  // namespace qnf
