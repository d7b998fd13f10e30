// Time text, size text, splitting and the number conversions.
#include "TextOps.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

// Every test starts and ends with the point as decimal separator, whatever the machine's locale.
class TextOpsTest : public ::testing::Test {
  protected:
    void SetUp() override { SetDecimalSeparatorForTesting('.'); }
    void TearDown() override { SetDecimalSeparatorForTesting(0); }
};

// This builds the reference text the way a printf-style formatter does, for comparison with
// SecondsToTimeText. It is called here only with non-negative seconds.
std::string FormatLikePlayer(int64_t seconds) {
    char buffer[64];
    // Precision .2 zero-pads each field to two digits, and a longer hour count prints whole. For
    // example, 3723 gives 3723/3600=1, 123/60=2 and 3, so "01:02:03". 64 bytes hold the 16-digit
    // hour count of INT64_MAX.
    std::snprintf(buffer, sizeof buffer, "%2.2" PRId64 ":%2.2" PRId64 ":%2.2" PRId64, seconds / 3600,
                  seconds % 3600 / 60, seconds % 60);
    return buffer;
}

// The cases pin where empty pieces survive. Empty text yields no pieces. An empty piece before or
// between separators is kept, but a single empty piece after the last separator is dropped: "::"
// gives two empty pieces, not three. Blanks around pieces stay as they are.
TEST_F(TextOpsTest, SplitTextKeepsInnerEmptyPiecesAndDropsATrailingOne) {
    struct Case {
        std::string text;
        char separator;
        TStringList pieces;
    } cases[] = {
        {"", ':', {}},
        {"00:01:30", ':', {"00", "01", "30"}},
        {"a::b", ':', {"a", "", "b"}},
        {":a", ':', {"", "a"}},
        {"a:", ':', {"a"}},
        {"::", ':', {"", ""}},
        {":", ':', {""}},
        {"abc", ':', {"abc"}},
        {"1|2||3|", '|', {"1", "2", "", "3"}},
        {"out_time=12.5", '=', {"out_time", "12.5"}},
        {" a : b ", ':', {" a ", " b "}},
    };
    // SCOPED_TRACE adds the case's text to any failure reported in this iteration, so a failing
    // row can be told apart from the others.
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(SplitText(c.text, c.separator), c.pieces);
    }
}

// The cases fix the filter. Only digits, the first point and a sign standing before any digit are
// kept: "--5" reads -5, "+-5" reads 5, "1-2" reads 12, "1.2.3" reads 1.23. A filtered text with no
// digit and no point, such as "abc" or "+", reads 0.
TEST_F(TextOpsTest, TextToNumberFiltersTheText) {
    struct Case {
        std::string text;
        double number;
    } cases[] = {
        {"12", 12},
        {" 07 ", 7},
        {"1.5s", 1.5},
        {"-12", -12},
        {"1-2", 12},
        {"1.2.3", 1.23},
        {"abc", 0},
        {"", 0},
        {"+", 0},
        {"-", 0},
        {"--5", -5},
        {"+-5", 5},
        {"-+-3.5", -3.5},
        {"a-1", -1},
        {"1+2", 12},
        {"+1.5", 1.5},
        {"\t3\r\n", 3},
        {"5", 5},
        {"5.", 5},
        {".5", 0.5},
        {"time=12.50", 12.5},
        {"1,5", 15},
        {"speed=1.02x", 1.02},
        {"00", 0},
        {"-0.25", -0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_DOUBLE_EQ(TextToNumber(c.text), c.number);
    }
}

// Unlike an empty or sign-only remainder, a remainder holding a point but no digit ("+a." filters
// to "+.") is not a number and raises EConvertError.
TEST_F(TextOpsTest, TextToNumberFailsWhenTheFilteredTextIsNoNumber) {
    for (const char* text : {".", "+.", "-.", "x.y", "+a.", "..."}) {
        SCOPED_TRACE(std::string("text \"") + text + "\"");
        EXPECT_THROW(TextToNumber(text), EConvertError);
    }
    try {
        TextToNumber("a.b");
        FAIL() << "no conversion error";
    } catch (const EConvertError& e) {
        // The message quotes the filtered text ("."), not the text passed in ("a.b").
        EXPECT_STREQ(e.what(), "'.' is not a valid floating point value");
    }
}

TEST_F(TextOpsTest, CommaLocaleReadsThePointAndWritesTheComma) {
    // This overrides the point set in SetUp for this test only. TearDown resets the separator
    // afterwards.
    SetDecimalSeparatorForTesting(',');
    // The encoder prints points; in a comma locale they must still read as the decimal separator.
    EXPECT_DOUBLE_EQ(TextToNumber("time=12.5"), 12.5);
    EXPECT_DOUBLE_EQ(TextToNumber("1,5"), 15); // the comma is filtered out like any other character
    EXPECT_DOUBLE_EQ(StrToFloat("2,25"), 2.25);
    // SizeToText writes the locale's comma, while StrToFloat reads the comma ("2,25" gives 2.25).
    // TextToNumber keeps reading the point.
    EXPECT_EQ(SizeToText(1536), "1,5 KB");
    EXPECT_EQ(SizeToText(10000000), "9,53 MB");
    EXPECT_EQ(SizeToText(1024), "1 KB");
    // The lenient reader still reads the point here: 1.9 minutes truncates to 1, giving 60
    // seconds.
    EXPECT_EQ(TimeTextToSecondsLenient("00:1.9:00"), 60);
    EXPECT_THROW(TextToNumber("."), EConvertError);
}

// The quotient value/divisor is zero-padded to the width and never cut: 90000/60000 is 1, giving
// "01", and 123 stays "123". A zero divisor and the overflowing INT64_MIN / -1 both come out as
// zeros of the width.
TEST_F(TextOpsTest, PadQuotient) {
    struct Case {
        int width;
        int64_t divisor, value;
        std::string text;
    } cases[] = {
        {2, 1, 5, "05"},
        {2, 60000, 90000, "01"},
        {2, 1, 123, "123"},
        {0, 1, 0, "0"},
        {5, 1000, 59999, "00059"},
        {2, 0, 7, "00"},
        {2, -1, std::numeric_limits<int64_t>::min(), "00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PadQuotient(c.width, c.divisor, c.value), c.text);
    }
}

// Negative seconds, INT64_MIN included, read as zero. Hours have no upper bound: INT64_MAX/3600 is
// 2562047788015215, and the remaining 1807 seconds make 30 minutes and 7 seconds.
TEST_F(TextOpsTest, SecondsToTimeText) {
    struct Case {
        int64_t seconds;
        std::string text;
    } cases[] = {
        {0, "00:00:00"},
        {59, "00:00:59"},
        {60, "00:01:00"},
        {3599, "00:59:59"},
        {3600, "01:00:00"},
        {3723, "01:02:03"},
        {86399, "23:59:59"},
        {360000, "100:00:00"},
        {-5, "00:00:00"},
        {std::numeric_limits<int64_t>::min(), "00:00:00"},
        {std::numeric_limits<int64_t>::max(), "2562047788015215:30:07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(SecondsToTimeText(c.seconds), c.text);
    }
}

TEST_F(TextOpsTest, SecondsToTimeTextAgreesWithThePlayersFormat) {
    // The preview player compares its own formatted position with this text for equality.
    for (int64_t s = 0; s < 400000; s += 7)
        ASSERT_EQ(SecondsToTimeText(s), FormatLikePlayer(s)) << s;
    for (const int64_t s : {int64_t(2147483647), int64_t(99999999999), std::numeric_limits<int64_t>::max()})
        EXPECT_EQ(SecondsToTimeText(s), FormatLikePlayer(s)) << s;
}

// Units step by 1024 up to GB, the largest, so 1024^4 bytes reads "1024 GB". Two decimals are
// truncated and trailing zeros dropped: 10000000/1048576 is 9.5367, giving "9.53 MB", and 1536
// gives "1.5 KB". Negative sizes read "0 B".
TEST_F(TextOpsTest, SizeToTextTruncatesToTwoDecimals) {
    struct Case {
        int64_t bytes;
        std::string text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1025, "1 KB"},
        {1126, "1.09 KB"}, // 1.0996..., rounding would give 1.1
        {1536, "1.5 KB"},
        {2047, "1.99 KB"}, // rounding would give 2
        {-1, "0 B"},
        {std::numeric_limits<int64_t>::min(), "0 B"},
        {1048575, "1023.99 KB"},
        {1048576, "1 MB"},
        {10000000, "9.53 MB"},
        {734003200, "700 MB"},
        {1073741823, "1023.99 MB"},
        {1073741824, "1 GB"},
        {5000000000, "4.65 GB"},
        {1099511627776, "1024 GB"},
        {std::numeric_limits<int64_t>::max(), "8589934591.99 GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(SizeToText(c.bytes), c.text);
    }
}

// A text that is not exactly three fields gives 0. Each field is a decimal integer. For example, "
// 1:+2:-3" is 3600+120-3 = 3717. The sum is clamped to the int32 range.
TEST_F(TextOpsTest, TimeTextToSecondsStrict) {
    struct Case {
        std::string text;
        int32_t seconds;
    } cases[] = {
        {"01:02:03", 3723},
        {"00:00:00", 0},
        {"100:00:00", 360000},
        {"00:01", 0},
        {"1:2:3:4", 0},
        {"", 0},
        {"5", 0},
        {"1:2:3", 3723},
        {" 1:+2:-3", 3717}, // decimal integers may have leading blanks and a sign
        {"00:90:00", 5400}, // fields are not range-checked
        // Beyond 32 bits of seconds the result is held at the edge instead of wrapping to a wrong sign.
        {"999999:00:00", std::numeric_limits<int32_t>::max()},
        {"-999999:00:00", std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(TimeTextToSeconds(c.text), c.seconds);
    }
}

// A single field must itself fit int32, so "2147483648" fails although the clamped total would
// not. Empty fields, fractions, a trailing blank and hex or "$" prefixes also fail.
TEST_F(TextOpsTest, TimeTextToSecondsStrictFailsOnANonInteger) {
    for (const char* text : {"00:aa:00", "00::00", "01:02:03.5", "01:02:03 ", "+:00:00", "0x1:00:00",
                             "$1:00:00", "2147483648:00:00"}) {
        SCOPED_TRACE(std::string("text \"") + text + "\"");
        EXPECT_THROW(TimeTextToSeconds(text), EConvertError);
    }
    try {
        TimeTextToSeconds("00:aa:00");
        FAIL() << "no conversion error";
    } catch (const EConvertError& e) {
        // The message quotes only the offending field, not the whole text.
        EXPECT_STREQ(e.what(), "'aa' is not a valid integer value");
    }
}

// Fields past the third are ignored and fewer than three give 0. Each field is filtered like
// TextToNumber and truncated: "1h" is 1 and "07.9" is 7. A field that filters to "." throws, as
// TextToNumber does.
TEST_F(TextOpsTest, TimeTextToSecondsLenient) {
    struct Case {
        std::string text;
        int32_t seconds;
    } cases[] = {
        {"01:02:03", 3723},
        {"1:2:3:4", 3723},
        {"00:1.9:00", 60},
        {"00:01", 0},
        {"", 0},
        {"a:b:c", 0},
        {"00:00:07.9", 7},
        {"-1:00:00", -3600},
        {"1h:2m:3s", 3723},
        {" 01 : 02 : 03 ", 3723},
        {"99999999999999:00:00", std::numeric_limits<int32_t>::max()},
        {"-99999999999999:00:00", std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(TimeTextToSecondsLenient(c.text), c.seconds);
    }
    EXPECT_THROW(TimeTextToSecondsLenient("00:.:00"), EConvertError);
}

TEST_F(TextOpsTest, TimeTextRoundTrips) {
    // The values stop at INT32_MAX because both readers return int32, so larger times could not
    // come back equal.
    for (const int64_t s :
         {int64_t(0), int64_t(1), int64_t(59), int64_t(3599), int64_t(86399), int64_t(360000),
          int64_t(7654321), int64_t(std::numeric_limits<int32_t>::max())}) {
        SCOPED_TRACE(s);
        const std::string text = SecondsToTimeText(s);
        EXPECT_EQ(TimeTextToSeconds(text), s);
        EXPECT_EQ(TimeTextToSecondsLenient(text), s);
    }
}

// Any number of leading zeros and leading spaces is accepted. A leading tab, a trailing blank, a
// lone sign, a double sign, a fraction, an exponent, hex and anything beyond the int32 range all
// fail.
TEST_F(TextOpsTest, StrToIntIsStrictlyDecimal) {
    struct Case {
        std::string text;
        int32_t value;
    } good[] = {{"0", 0},
                {"007", 7},
                {"+5", 5},
                {"-5", -5},
                {"  7", 7},
                {"2147483647", std::numeric_limits<int32_t>::max()},
                {"-2147483648", std::numeric_limits<int32_t>::min()},
                {"00000000000000000000042", 42}};
    for (const Case& c : good) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(StrToInt(c.text), c.value);
    }
    for (const char* text : {"", " ", "+", "-", "7 ", "1.0", "$FF", "0x10", "2147483648", "-2147483649",
                             "99999999999999999999", "1e3", "--1", "\t1"}) {
        SCOPED_TRACE(std::string("text \"") + text + "\"");
        EXPECT_THROW(StrToInt(text), EConvertError);
    }
    try {
        StrToInt("");
        FAIL() << "no conversion error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'' is not a valid integer value");
    }
}

// Unlike StrToInt, blanks on both sides and exponents are accepted. "inf", "nan", hex, a bare or
// incomplete exponent and a value beyond double range ("1e400") fail.
TEST_F(TextOpsTest, StrToFloat) {
    struct Case {
        std::string text;
        double value;
    } good[] = {{"1e3", 1000}, {" 2.5 ", 2.5}, {"-0.5", -0.5}, {"+4", 4},
                {"5.", 5},     {".25", 0.25},  {"1E-2", 0.01}};
    for (const Case& c : good) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_DOUBLE_EQ(StrToFloat(c.text), c.value);
    }
    for (const char* text :
         {"", "abc", "inf", "nan", "1e", "1e+", "0x10", "1.2.3", "+-1", "1-", ".", "1e400"}) {
        SCOPED_TRACE(std::string("text \"") + text + "\"");
        EXPECT_THROW(StrToFloat(text), EConvertError);
    }
    try {
        StrToFloat("abc");
        FAIL() << "no conversion error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
    }
}

} // namespace

// A row's start and end after a handle moved, within the row's own length, never meeting.
TEST_F(TextOpsTest, ACutStaysWithinItsFileAndKeepsAtLeastOneSecond) {
    // Times are whole seconds. A start moved past the file or onto the end lands one second before
    // the end, and an end moved onto the start lands one second after it. A start already beyond a
    // short file is pulled in to duration-1.
    const struct {
        const char* what;
        bool startMoved;
        int32_t duration, start, end, moved;
        TRowCut cut;
    } cases[] = {
        {"start inside", true, 30, 0, 30, 23, {23, 30}},
        {"start past a short file's end", true, 5, 0, 5, 23, {4, 5}},
        {"start onto the end", true, 120, 10, 30, 40, {29, 30}},
        {"start before zero", true, 30, 5, 30, -3, {0, 30}},
        {"end inside", false, 120, 10, 120, 30, {10, 30}},
        {"end past the file", false, 5, 0, 5, 90, {0, 5}},
        {"end onto the start", false, 120, 10, 120, 0, {10, 11}},
        {"end of a start beyond a short file", false, 5, 23, 5, 5, {4, 5}},
        {"a file of one second", true, 1, 0, 1, 1, {0, 1}},
    };
    for (const auto& c : cases) {
        // startMoved picks which handle moved. The unmoved bound comes from the row's recorded end
        // or start.
        const TRowCut cut = c.startMoved ? CutWithStart(c.duration, c.moved, c.end)
                                         : CutWithEnd(c.duration, c.start, c.moved);
        EXPECT_EQ(cut, c.cut) << c.what << ": " << cut.Start << "-" << cut.End;
        // This holds for every case, so no cut collapses to zero length.
        EXPECT_GT(cut.End - cut.Start, 0) << c.what;
    }
}

// Valid UTF-8 decodes to its characters. Each byte that is not part of a valid sequence maps alone
// to U+DC00 plus the byte, so 0xE9 becomes U+DCE9, and TextToPath turns it back.
TEST(PathText, EveryNameComesBackByteForByteAndOnlyStrayBytesAreEscaped) {
    const struct {
        std::string path;
        std::u16string text; // what the windows hold
    } cases[] = {
        {"/v/plain.mp4", u"/v/plain.mp4"},
        {"/v/caf\xc3\xa9.mp4", u"/v/caf\u00e9.mp4"},
        {"/v/caf\xe9.mp4", u"/v/caf\xdce9.mp4"},
        // A character beyond the first plane is a surrogate pair, never taken for escaped bytes.
        {"/v/\xf0\x9f\x8e\xac.mp4", u"/v/\U0001F3AC.mp4"},
        // A surrogate written in UTF-8, an overlong form and a cut sequence are stray bytes, each alone.
        {"\xed\xb3\xa9", u"\xdced\xdcb3\xdca9"},
        {"\xc0\xaf", u"\xdcc0\xdcaf"},
        {"a\xe2\x82", u"a\xdce2\xdc82"},
        {"\xff", u"\xdcff"},
        {"", u""},
    };
    for (const auto& c : cases) {
        const QString text = PathToText(c.path);
        EXPECT_EQ(text, QString::fromStdU16String(c.text)) << c.path;
        // Each path must come back byte for byte from its text, the escaped ones included.
        EXPECT_EQ(TextToPath(text), c.path) << c.path;
    }
}
