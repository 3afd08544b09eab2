/*
 * Tests the profile reader, an INI-style parser working on a buffer in memory. It covers lookups
 * of strings and numbers, conversion of UTF-16 files to the ANSI code page, and the line cursor
 * that splits text into kinds of lines. Most string cases go through ReadString, which surrounds
 * the caller's buffer with guard bytes and checks the invariants every read must keep.
 * ProfileSetCodePage changes a setting shared by later reads, so the test that changes it restores
 * code page 1252 before it ends.
 */
#include "platform/profile/profile_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Room after the caller's buffer that must stay untouched.
const unsigned Guard = 8;

// Reads through a buffer of outSize characters followed by guard bytes and
// checks what every read must hold: nothing written past outSize, the result
// terminated, and the count its length.
std::string ReadString(const std::string* file, const char* section, const char* key,
                       const char* defaultValue, unsigned outSize) {
    // The 'x' bytes after outSize show any write past the buffer the reader was given.
    std::string buffer(outSize + Guard, 'x');
    // A null file is passed as a null pointer with size 0, which the reader treats as a missing
    // file.
    unsigned copied = ProfileReadString(file ? file->data() : nullptr, file ? file->size() : 0,
                                        section, key, defaultValue, &buffer[0], outSize);
    EXPECT_EQ(buffer.substr(outSize), std::string(Guard, 'x')) << "written past the buffer";
    // A zero-sized buffer has no room even for a terminator, so the count must be 0.
    if (outSize == 0) {
        EXPECT_EQ(copied, 0u);
        return std::string();
    }
    // The count excludes the terminator and must leave room for it. strlen equal to the count also
    // proves no NUL sits inside the copied text.
    EXPECT_LT(copied, outSize);
    EXPECT_EQ(buffer[copied], '\0');
    EXPECT_EQ(std::strlen(buffer.c_str()), copied);
    return buffer.substr(0, copied);
}

std::string ReadString(const std::string& file, const char* section, const char* key,
                       const char* defaultValue = "dflt", unsigned outSize = 64) {
    return ReadString(&file, section, key, defaultValue, outSize);
}

// The result is unsigned: negative values and defaults come back in two's complement, so -1 reads
// as 4294967295.
unsigned ReadInt(const std::string& file, const char* section, const char* key, int defaultValue) {
    return ProfileReadInt(file.data(), file.size(), section, key, defaultValue);
}

// Bytes of text as UTF-16LE with its byte-order mark.
std::string Utf16File(const std::u16string& text) {
    // FF FE is the UTF-16LE byte-order mark; each code unit follows it, low byte first.
    std::string bytes("\xFF\xFE", 2);
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

struct StringCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    const char* defaultValue;
    unsigned outSize;
    const char* expected;
};

void PrintTo(const StringCase& c, std::ostream* out) { *out << c.name; }

class ProfileStringTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(ProfileStringTest, ReadsValue) {
    const StringCase& c = GetParam();
    EXPECT_EQ(ReadString(&c.file, c.section, c.key, c.defaultValue, c.outSize), c.expected);
}

// The whole of a string literal, NULs included.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
    // N - 1 drops only the literal's own terminator and keeps the NULs embedded in it.
    return std::string(text, N - 1);
}

// The cases show these rules. Section and key names ignore case and surrounding blanks, and only
// the first section or key of a name counts. Lines above the first header form section "". A
// comment is only a line starting with ';'. CR, LF and CRLF all end lines. One pair of matching
// outer quotes is removed. Values and defaults are cut to outSize - 1, and a default loses its
// trailing blanks. A null section or key gives the default. A UTF-8 mark is not skipped, and a NUL
// ends what is read of a line.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileStringTest,
    ::testing::Values(
        // Finding sections and keys.
        StringCase{"Plain", "[S]\nk=v\n", "S", "k", "d", 64, "v"},
        StringCase{"NamesIgnoreCaseValuesKeepIt", "[ENUPath]\nPath1=Setup.EXE\n", "enupath", "PATH1",
                   "d", 64, "Setup.EXE"},
        StringCase{"BlanksAroundHeader", " \t[S] \t\nk=v", "S", "k", "d", 64, "v"},
        StringCase{"BlanksInsideBrackets", "[ S\t]\nk=v", "S", "k", "d", 64, "v"},
        StringCase{"TextAfterBracketIgnored", "[S] junk\nk=v", "S", "k", "d", 64, "v"},
        StringCase{"BlanksAroundRequestedNames", "[Path]\nk=v", " Path", "\tk ", "d", 64, "v"},
        StringCase{"BlankSectionRequestIsTopSection", "k=top\n[S]\nk=s", " ", "k", "d", 64, "top"},
        StringCase{"LinesBeforeFirstSection", "k=top\n[S]\nk=s", "", "k", "d", 64, "top"},
        StringCase{"TopKeyNotInNamedSection", "k=top\n[S]\nj=s", "S", "k", "d", 64, "d"},
        StringCase{"KeyOfOtherSection", "[S]\n[T]\nk=v", "S", "k", "d", 64, "d"},
        StringCase{"MissingSection", "[S]\nk=v", "T", "k", "d", 64, "d"},
        StringCase{"MissingKey", "[S]\nk=v", "S", "j", "d", 64, "d"},
        StringCase{"FirstOfEqualKeysWins", "[S]\nk=1\nK=2", "S", "k", "d", 64, "1"},
        StringCase{"FirstOfEqualSectionsOnly", "[S]\na=1\n[s]\nb=2", "S", "b", "d", 64, "d"},
        StringCase{"FirstOfEqualSectionsStillFound", "[S]\na=1\n[s]\na=2", "S", "a", "d", 64, "1"},
        // The lines above the first header are the first section named "".
        StringCase{"EmptyHeaderIsSecondEmptySection", "[]\nk=v", "", "k", "d", 64, "d"},
        StringCase{"EmptyKeyName", "[S]\n=v", "S", "", "d", 64, "v"},
        StringCase{"LineWithoutEqualsIsNoKey", "[S]\nk\n", "S", "k", "d", 64, "d"},
        StringCase{"BracketWithoutCloseIsNoSection", "[S]\n[T\nk=v", "S", "k", "d", 64, "v"},
        StringCase{"BracketWithoutCloseNotFound", "[T\nk=v", "T", "k", "d", 64, "d"},
        StringCase{"BracketWithoutCloseIsNoKey", "[T=1", "", "[T", "d", 64, "d"},
        StringCase{"SplitAtFirstEquals", "[S]\nk = a=b", "S", "k", "d", 64, "a=b"},
        // Comments.
        StringCase{"CommentLineSkipped", "[S]\n;k=c\n k=v", "S", "k", "d", 64, "v"},
        StringCase{"IndentedComment", "[S]\n \t;k=c", "S", "k", "d", 64, "d"},
        StringCase{"NoInlineComment", "[S]\nPath1=x.exe ;old", "S", "Path1", "d", 64, "x.exe ;old"},
        // Line ends.
        StringCase{"Crlf", "[S]\r\nk=v\r\nj=w\r\n", "S", "k", "d", 64, "v"},
        StringCase{"LastLineWithoutEnd", "[S]\nk=v", "S", "k", "d", 64, "v"},
        StringCase{"LastLineEndsInCr", "[S]\nk=v\r", "S", "k", "d", 64, "v"},
        // A CR alone ends a line too (the conformance tests' "CR only" file).
        StringCase{"LoneCrEndsALine", "[S]\nk=a\rb=c", "S", "k", "d", 64, "a"},
        StringCase{"LineAfterLoneCr", "[S]\nk=a\rb=c", "S", "b", "d", 64, "c"},
        StringCase{"CrOnlyFile", "[s1]\rname1=val1\rname2=\"val2\"\r[s2]\r", "s1", "name2", "d", 64,
                   "val2"},
        // Values.
        StringCase{"BlanksAroundNameAndValue", "[S]\n \tk \t= \tv v\t \n", "S", "k", "d", 64, "v v"},
        StringCase{"EmptyValueIsNotDefault", "[S]\nk=\n", "S", "k", "d", 64, ""},
        StringCase{"BlankValueIsEmpty", "[S]\nk= \t\n", "S", "k", "d", 64, ""},
        StringCase{"DoubleQuotes", "[S]\nk=\"a b\"", "S", "k", "d", 64, "a b"},
        StringCase{"SingleQuotes", "[S]\nk='a'", "S", "k", "d", 64, "a"},
        StringCase{"BlanksInsideQuotesKept", "[S]\nk= \" a \" ", "S", "k", "d", 64, " a "},
        StringCase{"OnlyOuterQuotes", "[S]\nk=\"\"a\"\"", "S", "k", "d", 64, "\"a\""},
        StringCase{"EmptyQuotes", "[S]\nk=\"\"", "S", "k", "d", 64, ""},
        StringCase{"LoneQuote", "[S]\nk=\"", "S", "k", "d", 64, "\""},
        StringCase{"QuoteOnlyAtStart", "[S]\nk=\"a", "S", "k", "d", 64, "\"a"},
        StringCase{"QuoteNotClosingWhole", "[S]\nk=\"a\" b", "S", "k", "d", 64, "\"a\" b"},
        StringCase{"MixedQuotes", "[S]\nk=\"a'", "S", "k", "d", 64, "\"a'"},
        StringCase{"CutToBuffer", "[S]\nk=abcdef", "S", "k", "d", 4, "abc"},
        StringCase{"ExactFit", "[S]\nk=abc", "S", "k", "d", 4, "abc"},
        StringCase{"OneCharBuffer", "[S]\nk=abc", "S", "k", "d", 1, ""},
        StringCase{"QuotedValueFitsWithoutQuotes", "[S]\nk=\"abc\"", "S", "k", "d", 4, "abc"},
        StringCase{"QuotedValueCut", "[S]\nk=\"abc\"", "S", "k", "d", 3, "ab"},
        StringCase{"NothingWrittenForZeroBuffer", "[S]\nk=abc", "S", "k", "d", 0, ""},
        // Defaults.
        StringCase{"BlankDefaultIsEmpty", "[S]", "S", "k", " ", 64, ""},
        StringCase{"TrailingBlanksOfDefault", "[S]", "S", "k", "  d \t ", 64, "  d"},
        StringCase{"DefaultCut", "[S]", "S", "k", "default", 4, "def"},
        StringCase{"NullDefault", "[S]", "S", "k", nullptr, 64, ""},
        StringCase{"NullSection", "[S]\nk=v", nullptr, "k", "d", 64, "d"},
        StringCase{"NullKey", "[S]\nk=v", "S", nullptr, "d", 64, "d"},
        StringCase{"EmptyFile", "", "", "k", "d", 64, "d"},
        // Bytes.
        StringCase{"Utf8BomGluedToFirstLine", "\xEF\xBB\xBF[S]\nk=v", "S", "k", "d", 64, "d"},
        StringCase{"Utf8BomKeysAreTopSection", "\xEF\xBB\xBF[S]\nk=v", "", "k", "d", 64, "v"},
        StringCase{"NulEndsValue", Bytes("[S]\nk=ab\0cd\nj=w"), "S", "k", "d", 64, "ab"},
        StringCase{"RestOfNulLineIgnored", Bytes("[S]\nk=ab\0j=bad\nj=w"), "S", "j", "d", 64, "w"},
        StringCase{"NulInsideHeader", Bytes("[S\0]\nk=v"), "S", "k", "d", 64, "d"},
        StringCase{"NulAtLineStart", Bytes("[S]\n\0k=v"), "S", "k", "d", 64, "d"}),
    [](const ::testing::TestParamInfo<StringCase>& info) { return info.param.name; });

// A missing file gives the default with trailing blanks trimmed, so "dflt " reads "dflt", and a
// 3-byte buffer holds only "df".
TEST(ProfileStringMissingFile, GivesDefault) {
    EXPECT_EQ(ReadString(nullptr, "S", "k", "dflt ", 64), "dflt");
    EXPECT_EQ(ReadString(nullptr, "S", "k", "dflt", 3), "df");
}

struct IntCase {
    const char* name;
    std::string value;  // right of "k=" in section [S]; "<none>": no such key
    int defaultValue;
    std::uint32_t expected;
};

void PrintTo(const IntCase& c, std::ostream* out) { *out << c.name; }

class ProfileIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(ProfileIntTest, ReadsValue) {
    const IntCase& c = GetParam();
    std::string file = "[S]\n" + (c.value == "<none>" ? std::string() : "k=" + c.value + "\n");
    EXPECT_EQ(ReadInt(file, "S", "k", c.defaultValue), c.expected);
}

// Numbers are decimal with an optional sign, and reading stops at the first other character;
// anything else gives 0, but an empty value gives the default. Overflow wraps modulo 2^32:
// 99999999999 - 23 * 4294967296 = 1215752191.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileIntTest,
    ::testing::Values(
        IntCase{"Plain", "42", 7, 42},
        IntCase{"StopsAtOtherChar", "42abc", 7, 42},
        IntCase{"Plus", "+3", 7, 3},
        IntCase{"Minus", "-1", 7, 4294967295u},
        IntCase{"BlanksStripped", " \t12 \t", 7, 12},
        IntCase{"QuotesStripped", "\"42\"", 7, 42},
        IntCase{"QuotedNegative", "'-5'", 7, 4294967291u},
        IntCase{"NoDigitIsZero", "abc", 7, 0},
        IntCase{"LetterFirstIsZero", "B42", 7, 0},
        IntCase{"SignOnlyIsZero", "-", 7, 0},
        IntCase{"DoubleSignIsZero", "--1", 7, 0},
        IntCase{"BlankInsideQuotesIsZero", "\" 4\"", 7, 0},
        IntCase{"HexNotUnderstood", "0x10", 7, 0},
        IntCase{"Empty", "", 7, 7},
        IntCase{"EmptyQuotes", "\"\"", 7, 7},
        IntCase{"MissingKey", "<none>", 7, 7},
        IntCase{"NegativeDefault", "<none>", -3, 4294967293u},
        IntCase{"MaxUnsigned", "4294967295", 7, 4294967295u},
        IntCase{"WrapsToZero", "4294967296", 7, 0},
        IntCase{"WrapsToOne", "4294967297", 7, 1},
        IntCase{"WrapsLarge", "99999999999", 7, 1215752191u},
        IntCase{"NegativeWraps", "-4294967297", 7, 4294967295u},
        // Far more digits than any small buffer holds.
        IntCase{"LongLeadingZeros", std::string(100000, '0') + "42", 7, 42},
        IntCase{"LongWrapping", std::string(1000, '0') + "4294967297", 7, 1}),
    [](const ::testing::TestParamInfo<IntCase>& info) { return info.param.name; });

// The third read shows that j in a second [S] is never reached, since only the first section of a
// name is searched.
TEST(ProfileInt, MissingFileOrSectionGivesDefault) {
    EXPECT_EQ(ProfileReadInt(nullptr, 0, "S", "k", 5), 5u);
    EXPECT_EQ(ReadInt("[T]\nk=1", "S", "k", 5), 5u);
    EXPECT_EQ(ReadInt("[S]\nk=1\n[S]\nj=2", "S", "j", 5), 5u);
}

// Read with the code page the tests assume, 1252: ü and ß keep their byte, € becomes 0x80 and the
// en dash 0x96. Characters with no fit become '?', and a surrogate pair becomes a single '?'.
TEST(ProfileUtf16, ReadsAndConvertsToAnsi) {
    std::string file = Utf16File(
        u"; comment\r\n"
        u"[Sect]\r\n"
        u" Name = Gr\u00FC\u00DFe \r\n"
        u"Euro=\u20AC5\u2013\r\n"
        u"Other=\u65E5\u672C\r\n"
        u"Pair=a\U0001F600b\r\n"
        u"LoneSurrogate=a\xD800\r\n"
        u"Quoted=\"q\"\r\n"
        u"Num=-12\r\n"
        u"[Next]\r\n"
        u"Last=x");
    EXPECT_EQ(ReadString(file, "sect", "name"), "Gr\xFC\xDF" "e");
    EXPECT_EQ(ReadString(file, "Sect", "Euro"), "\x80" "5\x96");
    EXPECT_EQ(ReadString(file, "Sect", "Other"), "??");
    EXPECT_EQ(ReadString(file, "Sect", "Pair"), "a?b");
    EXPECT_EQ(ReadString(file, "Sect", "LoneSurrogate"), "a?");
    EXPECT_EQ(ReadString(file, "Sect", "Quoted"), "q");
    EXPECT_EQ(ReadString(file, "Sect", "Missing"), "dflt");
    EXPECT_EQ(ReadString(file, "Next", "Last"), "x");
    EXPECT_EQ(ReadInt(file, "Sect", "Num", 0), static_cast<unsigned>(-12));
}

// Characters the code page lacks get Windows's best fit, not '?'.
TEST(ProfileUtf16, BestFitIntoTheCodePage) {
    // Ł has no 1252 byte and best-fits to L, ź to z, and fullwidth Ａ to A.
    const std::string file = Utf16File(u"[S]\r\nk=\u0141\u00F3d\u017A\r\nw=\uFF21\uFF42\u00A0\u2018x\r\n");
    EXPECT_EQ(ReadString(file, "S", "k"), "L\xF3" "dz");
    EXPECT_EQ(ReadString(file, "S", "w"), "Ab\xA0\x91x");
    // In code page 1250 the same letters are its own.
    ASSERT_TRUE(ProfileSetCodePage(1250));
    EXPECT_EQ(ReadString(file, "S", "k"), "\xA3\xF3" "d\x9F");
    // 932 is refused and returns false, so the reads that follow still use 1250.
    EXPECT_FALSE(ProfileSetCodePage(932));  // not a single-byte code page: nothing changes
    EXPECT_EQ(ReadString(file, "S", "k"), "\xA3\xF3" "d\x9F");
    ASSERT_TRUE(ProfileSetCodePage(1252));
}

TEST(ProfileUtf16, ByteOrderMarkOnlyWhenFirst) {
    // The same bytes without the mark are 8-bit text holding NULs.
    std::string file = Utf16File(u"[S]\nk=v").substr(2);
    EXPECT_EQ(ReadString(file, "S", "k"), "dflt");
    // A file holding only the mark has no lines, so the default is returned.
    EXPECT_EQ(ReadString(Utf16File(u""), "S", "k"), "dflt");
}

TEST(ProfileUtf16, OddLastByteAndNulIgnored) {
    // The trailing "z" gives an odd byte count. A NUL unit ends the value as it does in 8-bit
    // text, and the next line is still read.
    std::string file = Utf16File(std::u16string(u"[S]\nk=ab") + u'\0' + u"cd\nj=v") + "z";
    EXPECT_EQ(ReadString(file, "S", "k"), "ab");
    EXPECT_EQ(ReadString(file, "S", "j"), "v");
}

TEST(ProfileUtf16, OverlongLineCutAtCapacity) {
    // The value is ProfileWideLineCapacity - 2 characters long because "k=" takes two units of the
    // cut line. The buffer is made large enough that the cut comes from the line capacity and not
    // from outSize.
    std::u16string longValue(ProfileWideLineCapacity + 1000, u'a');
    std::string file = Utf16File(u"[S]\nk=" + longValue + u"\nj=v");
    std::string value = ReadString(file, "S", "k", "d", static_cast<unsigned>(ProfileWideLineCapacity * 2));
    EXPECT_EQ(value, std::string(ProfileWideLineCapacity - 2, 'a'));
    // The dropped rest does not turn into lines of its own.
    EXPECT_EQ(ReadString(file, "S", "j"), "v");
}

TEST(ProfileLongLine, HundredThousandCharacters) {
    std::string longValue;
    // 8-bit lines have no such cap: the whole 100000 characters come back when the buffer has room
    // for them, and a 10-byte buffer gives 9 characters.
    for (int i = 0; i < 100000; ++i) longValue += static_cast<char>('a' + i % 26);
    std::string file = "[S]\nk=" + longValue + "\r\nj=v\n";

    EXPECT_EQ(ReadString(file, "S", "k", "d", 100001), longValue);
    EXPECT_EQ(ReadString(file, "S", "k", "d", 10), "abcdefghi");
    EXPECT_EQ(ReadString(file, "S", "j"), "v");

    // Long names are matched in full, both in the header and in the key.
    std::string longName(100000, 'N');
    std::string named = "[" + longName + "]\n" + longName + "=x";
    EXPECT_EQ(ReadString(named, longName.c_str(), longName.c_str()), "x");
}

struct ExpectedLine {
    ProfileLineKind kind;
    const char* name;
    const char* value;
};

// Each line is reported with a kind, a name and a value given as pointer and length, and a line
// number that counts blank and comment lines too. A header keeps the text after its bracket as its
// value. A comment keeps its trimmed text as its name. In "half=a\0b=c\r" the NUL cuts the value,
// and the CR makes "=bare" a line of its own.
TEST(ProfileLines, KindsNamesValuesAndNumbers) {
    std::string file = Bytes(
        "top=1\r\n"
        "\r\n"
        " \t\n"
        "  ; note = x \n"
        " [ Sec ] tail \n"
        "[broken\n"
        "plain text\n"
        " k \t= v \n"
        "half=a\0b=c\r"
        "=bare");
    const ExpectedLine expected[] = {
        {ProfileKey, "top", "1"},
        {ProfileBlank, "", ""},
        {ProfileBlank, "", ""},
        {ProfileComment, "; note = x", ""},
        {ProfileSection, "Sec", "tail"},
        {ProfileOther, "[broken", ""},
        {ProfileOther, "plain text", ""},
        {ProfileKey, "k", "v"},
        {ProfileKey, "half", "a"},
        {ProfileKey, "", "bare"},
    };
    ProfileCursor cursor;
    ProfileBeginLines(&cursor, file.data(), file.size());
    ProfileLine line;
    for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
        ASSERT_TRUE(ProfileNextLine(&cursor, &line)) << "line " << i + 1;
        EXPECT_EQ(line.kind, expected[i].kind) << "line " << i + 1;
        // name or value may be null, which is why they are checked before use, so a null pointer
        // counts as empty.
        EXPECT_EQ(std::string(line.name ? line.name : "", line.nameLen), expected[i].name);
        EXPECT_EQ(std::string(line.value ? line.value : "", line.valueLen), expected[i].value);
        EXPECT_EQ(line.lineNumber, i + 1);
        EXPECT_FALSE(line.truncated);
    }
    // Once the lines are used up, further calls keep returning false.
    EXPECT_FALSE(ProfileNextLine(&cursor, &line));
    EXPECT_FALSE(ProfileNextLine(&cursor, &line));
}

TEST(ProfileLines, NoLinesWithoutData) {
    ProfileCursor cursor;
    ProfileLine line;
    // Null data gives no lines even though a size is passed.
    ProfileBeginLines(&cursor, nullptr, 10);
    EXPECT_FALSE(ProfileNextLine(&cursor, &line));
    ProfileBeginLines(&cursor, "", 0);
    EXPECT_FALSE(ProfileNextLine(&cursor, &line));
    // A final line end adds no empty line.
    ProfileBeginLines(&cursor, "a\n", 2);
    EXPECT_TRUE(ProfileNextLine(&cursor, &line));
    EXPECT_FALSE(ProfileNextLine(&cursor, &line));
}

TEST(ProfileLines, Utf16LineMarkedTruncated) {
    // The long line holds no '=', so it is all name: its nameLen stops at the capacity and it is
    // flagged as truncated. The following line is still numbered 2.
    std::string file = Utf16File(std::u16string(ProfileWideLineCapacity + 1, u'x') + u"\nshort");
    ProfileCursor cursor;
    ProfileLine line;
    ProfileBeginLines(&cursor, file.data(), file.size());
    ASSERT_TRUE(ProfileNextLine(&cursor, &line));
    EXPECT_TRUE(line.truncated);
    EXPECT_EQ(line.nameLen, ProfileWideLineCapacity);
    ASSERT_TRUE(ProfileNextLine(&cursor, &line));
    EXPECT_FALSE(line.truncated);
    EXPECT_EQ(std::string(line.name, line.nameLen), "short");
    EXPECT_EQ(line.lineNumber, 2u);
}

// Arbitrary bytes, held in an allocation of exactly their size so that the
// address sanitizer sees any read past them. The bytes lean towards the ones
// the reader looks at so that all of its paths are reached.
TEST(ProfileGarbage, NeverReadsOutsideTheData) {
    // These are the bytes the parser reacts to, so mixing them in reaches brackets, keys, quotes
    // and line ends often.
    const char structural[] = {'[', ']', '=', ';', '\n', '\r', ' ', '\t', '"', '\'', '\0', 'k', 'S'};
    std::uint32_t seed = 12345;
    // The seed is fixed, so every run builds the same 40 buffers and a failure can be repeated.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    const char* names[] = {"", "k", "S", " S ", "[", "="};
    for (int round = 0; round < 40; ++round) {
        size_t size = next() % 3000;
        // A size of 0 still gets one byte of storage, but size 0 is passed, so no byte of it is in
        // range to be read.
        std::unique_ptr<char[]> data(new char[size ? size : 1]);
        for (size_t i = 0; i < size; ++i)
            data[i] = next() % 2 ? structural[next() % sizeof structural] : static_cast<char>(next());
        // Rounds 1, 5, 9 and so on start with FF FE, which sends them down the UTF-16 path.
        if (round % 4 == 1 && size >= 2) {
            data[0] = '\xFF';
            data[1] = '\xFE';
        }
        for (const char* section : names) {
            for (const char* key : names) {
                char out[16];
                // With 16 bytes of output, every read must return fewer than 16 characters and end
                // them with a terminator.
                unsigned copied = ProfileReadString(data.get(), size, section, key, "d", out, sizeof out);
                ASSERT_LT(copied, sizeof out);
                ASSERT_EQ(std::strlen(out), copied);
                ProfileReadInt(data.get(), size, section, key, 0);
            }
        }
        ProfileCursor cursor;
        ProfileLine line;
        ProfileBeginLines(&cursor, data.get(), size);
        size_t lines = 0;
        while (ProfileNextLine(&cursor, &line)) {
            ++lines;
            ASSERT_EQ(line.lineNumber, lines);
            // No name or value span may contain a NUL, since a NUL ends what is read of a line.
            if (line.nameLen) {
                ASSERT_EQ(std::memchr(line.name, '\0', line.nameLen), nullptr);
            }
            if (line.valueLen) {
                ASSERT_EQ(std::memchr(line.value, '\0', line.valueLen), nullptr);
            }
        }
    }
}

}  // namespace
