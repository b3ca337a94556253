/*
 * Runs the dword formatters and the parser for edit texts over two tables of cases, so a new case
 * is one more row. The formatters are checked for the list text, the decimal and the hex text of a
 * value, the parser for the texts it reads and for those it refuses.
 */
#include "valuetext.h"

#include <gtest/gtest.h>

TEST(ValueText, FormatsDwordsForListAndEditLine)
{
    const struct {
        quint32 value;
        const char *list;
        const char *decimal;
        // Padded to eight lower-case digits: 30 is 0x1e and reads 0x0000001e.
        const char *hex;
    } cases[] = {
        {0, "(0x00000000)\t0", "0", "0x00000000"},
        {30, "(0x0000001e)\t30", "30", "0x0000001e"},
        {255, "(0x000000ff)\t255", "255", "0x000000ff"},
        {4294967295u, "(0xffffffff)\t4294967295", "4294967295", "0xffffffff"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(dwordListText(c.value), QString::fromLatin1(c.list));
        EXPECT_EQ(dwordEditText(c.value, false), QString::fromLatin1(c.decimal));
        EXPECT_EQ(dwordEditText(c.value, true), QString::fromLatin1(c.hex));
    }
}

TEST(ValueText, ReadsEditTextsBackOrRefusesThem)
{
    const struct {
        const char *text;
        bool hex;
        bool parses;
        quint32 value;
    } cases[] = {
        {"255", false, true, 255},
        {"12a", false, false, 0},
        {"0x10", false, false, 0},
        {"", false, false, 0},
        {"-1", false, false, 0},
        {"4294967295", false, true, 4294967295u},
        {"4294967296", false, false, 0}, // does not fit in 32 bits
        {"0x000000ff", true, true, 255},
        {"0xFFFFFFFF", true, true, 4294967295u},
        {"0x", true, false, 0},
        {"0xzz", true, false, 0},
    };
    for (const auto &c : cases) {
        const std::optional<quint32> parsed = parseDwordText(QString::fromLatin1(c.text), c.hex);
        EXPECT_EQ(parsed.has_value(), c.parses) << c.text;
        // A failed EXPECT_EQ does not end the loop, and reading an empty optional is undefined.
        // The 0 in a refusing row is therefore not compared.
        if (parsed) {
            EXPECT_EQ(*parsed, c.value) << c.text;
        }
    }
}
