/*
 * Pins down which texts convert to a 32-bit int and how an int is written back. One table of
 * accepted and one of rejected texts go through both TryStrToInt, which reports by its return
 * value, and StrToInt, which throws EConvertError, so the two must agree on each row. Later tests
 * cover the error message, very long texts and IntToStr.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/system.h"

namespace {

struct Accepted {
  const char* text;
  int value;
};

TEST(StrToInt, AcceptsEachForm) {
  // Decimal text must fit the signed range, but hex may fill all 32 bits and wraps: $FFFFFFFF
  // gives -1. Leading zeros do not count towards the limit.
  const Accepted cases[] = {
      {"0", 0},
      {"7", 7},
      {"+7", 7},
      {"-7", -7},
      {"   9", 9},
      {"007", 7},
      {"-0", 0},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"+0002147483647", INT_MAX},
      {"$A", 10},
      {"xff", 255},
      {"Xff", 255},
      {"0x1f", 31},
      {"0X1F", 31},
      {"  $10", 16},
      {"$7FFFFFFF", INT_MAX},
      {"$80000000", INT_MIN},
      {"$FFFFFFFF", -1},
      {"$000000000001", 1},
      {"0x00000000FFFFFFFF", -1},
      {"0", 0},
  };
  for (const auto& c : cases) {
    // No row expects 12345, so a success that stores nothing is caught.
    int value = 12345;
    EXPECT_TRUE(TryStrToInt(c.text, value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
  }
}

TEST(StrToInt, RejectsEverythingElse) {
  // Spaces may lead but not trail, a tab is not skipped, and no sign may stand before a hex
  // prefix.
  const char* cases[] = {
      "",
      " ",
      "row",
      "ro",
      "r",
      "3 ",
      "3a",
      "a3",
      "+",
      "-",
      "+-3",
      "--3",
      " - 3",
      "\t3",
      "2147483648",
      "-2147483649",
      "99999999999999999999",
      "$",
      "0x",
      "x",
      "$100000000",
      "-$5",
      "+0x5",
      "$G",
      "0x-1",
      "00x10",
      "1e3",
      "3.0",
      "٣",
      "\xEF\xBC\x93",  // a full-width digit three
  };
  for (const char* text : cases) {
    int value = 12345;
    EXPECT_FALSE(TryStrToInt(text, value)) << '"' << text << '"';
    EXPECT_EQ(value, 12345) << "a failed conversion leaves the value alone: " << text;
    EXPECT_THROW(StrToInt(text), EConvertError) << text;
  }
}

TEST(StrToInt, ErrorMessageQuotesTheTextAsItIs) {
  const char* cases[] = {"ro", "", "<b>9</b>", "'", "a\nb"};
  for (const char* text : cases) {
    try {
      StrToInt(text);
      ADD_FAILURE() << "no error for " << text;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message, "'" + String(text) + "' is not a valid integer value");
    }
  }
}

TEST(StrToInt, LongTextIsRejectedInLinearTime) {
  const String digits(1'000'000, '1');
  EXPECT_THROW(StrToInt(digits), EConvertError);
  // A million zeros before the 5 must not count as overflow, so length alone cannot decide.
  const String zeros = String(1'000'000, '0') + "5";
  EXPECT_EQ(StrToInt(zeros), 5);
  EXPECT_EQ(StrToInt("$" + zeros), 5);
}

TEST(IntToStr, PlainDecimal) {
  EXPECT_EQ(IntToStr(214), "214");
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-5), "-5");
  EXPECT_EQ(IntToStr(INT_MIN), "-2147483648");
}

}  // namespace
