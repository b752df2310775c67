// The page of a compiled file as written, before any browser: every text
// escaped, the one style sheet named by its hash, the ids and links of the
// screens, the statuses against a reference and the findings at the top;
// the key names of the remap tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_pages.h"
#include "compiled_file_reader.h"
#include "html_page.h"
#include "key_names.h"
#include "sha256.h"

namespace {

// Gives a file that has messages only: each product name is empty and no product code refers to a
// product text. Tests that need products overwrite these fields.
CompiledFile file_with(const std::vector<std::string>& messages) {
    CompiledFile file;
    file.messages = messages;
    file.products.assign(product_code_count, "");
    file.product_text_of.fill(no_product_text);
    return file;
}

// The input keeps pointers to the file and to the reference's messages, so both must live until
// write_html_page returns. A temporary passed by a caller does, as it lasts to the end of the full
// expression.
std::string page_of(const CompiledFile& file, const CompiledFile* reference = nullptr,
                    std::vector<TranslationFinding> findings = {}, bool code_page_given = true) {
    HtmlPageInput input;
    input.file = &file;
    input.file_name = "GERMAN.LNG";
    input.reference = reference != nullptr ? &reference->messages : nullptr;
    input.reference_name = "ENGLISH.LNG";
    input.code_page = find_code_page(437);
    input.code_page_given = code_page_given;
    input.translation_findings = std::move(findings);
    std::string page;
    write_html_page(input, page);
    return page;
}

// The search resumes one byte after each hit, so overlapping matches count too: aa is found twice
// in aaa.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Markup goes in through the messages, the product texts and names, the ANSI entries and the file
// name. The tags differ, so a failing check points to the source: i for products, u for ANSI
// entries.
TEST(HtmlPage, EscapesEveryText) {
    CompiledFile file = file_with({"<script>alert(1)</script>", "</pre><b>\"x\" 'y' &amp;"});
    file.product_texts = {BlockText{0, "</pre><i>"}};
    file.product_text_of.fill(0);
    file.products.assign(product_code_count, "</pre><i>");
    file.ansi_entries = {CompiledAnsiEntry{0x4800, "<u>"}};
    HtmlPageInput input;
    input.file = &file;
    input.file_name = "<b>&\"\xff.lng";
    input.code_page = find_code_page(437);
    std::string page;
    write_html_page(input, page);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find("<i>"), std::string::npos);
    EXPECT_EQ(page.find("<u>"), std::string::npos);
    // The page has pre elements of its own, so closing tags cannot simply be absent. One that came
    // through from a text would make them outnumber the opening ones. The blank in the pattern
    // means that only opening tags with an attribute are counted.
    EXPECT_EQ(occurrences(page, "</pre>"), occurrences(page, "<pre "));
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.find("&lt;/pre&gt;&lt;b&gt;&quot;x&quot; &#39;y&#39; &amp;amp;"),
              std::string::npos);
    // The file name is not read through code page 437: its byte 0xff is not valid UTF-8 and comes
    // out as U+FFFD.
    EXPECT_NE(page.find("<title>&lt;b&gt;&amp;&quot;\uFFFD.lng"), std::string::npos);
    EXPECT_TRUE(is_utf8(page));
}

TEST(HtmlPage, PolicyAllowsOnlyItsOwnStyleSheet) {
    std::string page = page_of(file_with({"x"}));
    // The 7 is the length of the tag. The hash must cover exactly the bytes between the tags, line
    // feeds included, or a browser would refuse the style sheet.
    std::size_t start = page.find("<style>") + 7;
    std::string style = page.substr(start, page.find("</style>") - start);
    std::array<std::uint8_t, 32> digest = sha256(style);
    std::string policy = "content=\"default-src 'none'; style-src 'sha256-" +
                         base64(digest.data(), digest.size()) +
                         "'; base-uri 'none'; form-action 'none'\"";
    EXPECT_NE(page.find(policy), std::string::npos);
    // A hash in the policy admits the style element but not style attributes, which a browser
    // would ignore, so looks have to come from classes.
    EXPECT_EQ(page.find("style=\""), std::string::npos);
    // With a start position of 0, rfind can match only at the very beginning of the page.
    EXPECT_EQ(
        page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n", 0),
        0U);
}

// The long text has 56 bytes; with the 0x80 byte and the 8-byte length that SHA-256 appends it
// comes to 65, one more than a 64-byte block holds.
TEST(HtmlPage, Sha256AndBase64) {
    auto hashed = [](const std::string& text) {
        std::array<std::uint8_t, 32> digest = sha256(text);
        return base64(digest.data(), digest.size());
    };
    EXPECT_EQ(hashed(""), "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
    EXPECT_EQ(hashed("abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
    // Two blocks, the padding in the second.
    EXPECT_EQ(hashed("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE=");
    // One byte leaves two padding signs and two bytes leave one; four bytes are a full group of
    // three and a single byte again.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>("abcd");
    EXPECT_EQ(base64(bytes, 1), "YQ==");
    EXPECT_EQ(base64(bytes, 2), "YWI=");
    EXPECT_EQ(base64(bytes, 4), "YWJjZA==");
}

TEST(HtmlPage, LinksReachEveryScreen) {
    CompiledFile file = file_with({"a", "b", "c"});
    file.product_texts = {BlockText{0, "Unknown"}, BlockText{8, "Hayes"}};
    // Every product code refers to text 0, and then code 17 alone to text 1. The codes that share
    // text 0 get one common screen, product-default, so the page has two product screens and not
    // one for each code.
    file.product_text_of.fill(0);
    file.product_text_of[17] = 1;
    std::string page = page_of(file);
    for (const char* id : {"message-0", "message-1", "message-2"}) {
        EXPECT_EQ(occurrences(page, "id=\"" + std::string(id) + "\""), 1U) << id;
        EXPECT_EQ(occurrences(page, "href=\"#" + std::string(id) + "\""), 1U) << id;
    }
    EXPECT_EQ(occurrences(page, "id=\"product-default\""), 1U);
    EXPECT_EQ(occurrences(page, "id=\"product-17\""), 1U);
    EXPECT_EQ(occurrences(page, "id=\"product-"), 2U);
}

TEST(HtmlPage, StatusesAgainstTheReference) {
    CompiledFile reference = file_with({"Yes", "No", "Cancel"});
    CompiledFile shorter = file_with({"Ja", "No"});
    CompiledFile longer = file_with({"Yes", "Nein", "Abbrechen", "Extra"});
    // The result has one status for each index up to the longer of the two lists, and equal text
    // counts as in the reference, whatever the language.
    std::vector<MessageStatus> statuses = message_statuses(shorter.messages, reference.messages);
    EXPECT_EQ(statuses,
              (std::vector<MessageStatus>{MessageStatus::translated, MessageStatus::as_in_reference,
                                          MessageStatus::missing}));
    statuses = message_statuses(longer.messages, reference.messages);
    EXPECT_EQ(statuses, (std::vector<MessageStatus>{
                            MessageStatus::as_in_reference, MessageStatus::translated,
                            MessageStatus::translated, MessageStatus::not_in_reference}));
    std::string page = page_of(shorter, &reference);
    // The missing message has only the reference's screen, and its link goes there.
    EXPECT_EQ(occurrences(page, "id=\"message-2\""), 0U);
    EXPECT_EQ(occurrences(page, "id=\"reference-2\""), 1U);
    EXPECT_NE(page.find("<li><a href=\"#reference-2\">Message 2</a>: missing"), std::string::npos);
    EXPECT_NE(page.find("<li><a href=\"#message-1\">Message 1</a>: as in the reference"),
              std::string::npos);
    EXPECT_NE(page.find("1 translated, 1 as in the reference, 1 missing, 0 not in the reference."),
              std::string::npos);
}

// The two findings come by different ways. The reference ends with the reset ESC[0m and the
// translation of message 0 drops it, which the page finds for itself; the one for message 1 is
// handed in, with markup that must be escaped.
TEST(HtmlPage, FindingsOfTheScreenAndOfTheCheckAreListedAtTheTop) {
    CompiledFile reference = file_with({"Dialing \x1b[1m%s\x1b[0m", "Done"});
    CompiledFile file = file_with({"W\xe4hle \x1b[1m%s", "Fertig"});
    std::string page = page_of(file, &reference, {{1, "GERMAN.SRC:3: warning: <fewer> arguments"}});
    std::size_t top = page.find("<h2 id=\"findings\">");
    std::size_t messages = page.find("<h2 id=\"messages\">");
    std::string bright = "leaves bright foreground on: the text Quorvane writes next is shown so";
    std::size_t listed = page.find("<li><a href=\"#message-0\">Message 0</a>: " + bright);
    // This also fails when a text is missing: npos as listed is not below messages, and nothing is
    // above npos as top.
    EXPECT_TRUE(listed > top && listed < messages);
    // Searching from the messages heading on shows that the finding is repeated at its own screen,
    // without the link.
    EXPECT_NE(page.find("<li>" + bright + "</li>", messages), std::string::npos);
    std::string check = "GERMAN.SRC:3: warning: &lt;fewer&gt; arguments";
    listed = page.find("<li><a href=\"#message-1\">Message 1</a>: " + check);
    EXPECT_TRUE(listed > top && listed < messages);
    EXPECT_NE(page.find("<li>" + check + "</li>", messages), std::string::npos);
}

TEST(HtmlPage, SaysWhichCodePageItTook) {
    // The last argument says that the code page was not asked for, which brings the hint. By
    // default page_of says that it was given, and the hint must be absent.
    EXPECT_NE(page_of(file_with({"x"}), nullptr, {}, false)
                  .find("shown as code page 437, the DOS default: give <code>--code-page=N</code>"),
              std::string::npos);
    EXPECT_EQ(page_of(file_with({"x"})).find("--code-page"), std::string::npos);
}

// The 11 blue blanks are made of boxes 8, 2 and 1 wide, with no blank characters in them. The 3
// blanks after the reset have no colour and leave nothing, so the closing tag follows at once.
TEST(HtmlPage, ColouredBlanksAtTheEndOfARowAreBoxesWithoutText) {
    std::string page = page_of(file_with({"\x1b[44mAB" + std::string(11, ' ') + "\x1b[0m   "}));
    EXPECT_NE(page.find("<span class=\"b4\">AB</span><span class=\"p8 b4\"></span><span "
                        "class=\"p2 b4\"></span><span class=\"p1 b4\"></span></pre>"),
              std::string::npos);
}

// The high byte of a code is the key's scan code and the low byte its character, or 0 where the
// key gives none. An empty name means that the code has no name.
struct KeyCase {
    std::uint16_t code;
    const char* name;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyNames : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyNames, AreThePcKeyboardsCodes) { EXPECT_EQ(key_name(GetParam().code), GetParam().name); }

// One scan code serves several names: 0x1E with 0x61 is a, with 0x41 Shift-A, with 0x01 Ctrl-A and
// with 0 Alt-A, but with 0x62, the character b, it fits no key. F1 to F10 run from 0x3B to 0x44,
// while F11 and F12 lie apart at 0x85 and 0x86.
INSTANTIATE_TEST_SUITE_P(
    HtmlPage, KeyNames,
    testing::Values(KeyCase{0x4800, "Up"}, KeyCase{0x5000, "Down"}, KeyCase{0x4B00, "Left"},
                    KeyCase{0x4D00, "Right"}, KeyCase{0x4700, "Home"}, KeyCase{0x4F00, "End"},
                    KeyCase{0x4900, "PgUp"}, KeyCase{0x5100, "PgDn"}, KeyCase{0x5200, "Ins"},
                    KeyCase{0x5300, "Del"}, KeyCase{0x011B, "Esc"}, KeyCase{0x1C0D, "Enter"},
                    KeyCase{0x3B00, "F1"}, KeyCase{0x4400, "F10"}, KeyCase{0x5400, "Shift-F1"},
                    KeyCase{0x5E00, "Ctrl-F1"}, KeyCase{0x6800, "Alt-F1"},
                    KeyCase{0x7100, "Alt-F10"}, KeyCase{0x8500, "F11"}, KeyCase{0x8600, "F12"},
                    KeyCase{0x8C00, "Alt-F12"}, KeyCase{0x2D00, "Alt-X"}, KeyCase{0x1000, "Alt-Q"},
                    KeyCase{0x1E00, "Alt-A"}, KeyCase{0x3200, "Alt-M"}, KeyCase{0x7800, "Alt-1"},
                    KeyCase{0x8100, "Alt-0"}, KeyCase{0x1E61, "a"}, KeyCase{0x1E41, "Shift-A"},
                    KeyCase{0x1E01, "Ctrl-A"}, KeyCase{0x0231, "1"}, KeyCase{0x0B30, "0"},
                    KeyCase{0x0F00, "Shift-Tab"}, KeyCase{0x0003, ""}, KeyCase{0x1E62, ""},
                    KeyCase{0xFF00, ""}));

}  // namespace
