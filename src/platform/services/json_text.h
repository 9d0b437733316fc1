#pragma once
// The one JSON string escaper for text the game writes (wire documents, the preferences dump).
#include <string>
#include <string_view>

namespace zk {

enum class JsonText {
    // Only printable ASCII appears as itself; every other UTF-16 code unit becomes "\u" and four
    // lower-case hex digits (a surrogate pair for characters beyond U+FFFF). This is the form the
    // ranking service and the command channel receive.
    Ascii,
    // Printable characters, non-ASCII included, appear as UTF-8; only control characters (C0, DEL,
    // C1) are \u-escaped. For text read by people (the preferences dump).
    Utf8,
};

// Appends `utf8` as a quoted JSON string. The short escapes \" \\ \b \t \n \f \r are used where
// they exist; the slash is not escaped. Bytes that are not valid UTF-8 (stray continuation bytes,
// overlong forms, encoded surrogates, values above U+10FFFF, cut sequences) are written as U+FFFD,
// one per byte, so the output is always valid JSON whatever the input.
void appendJsonQuoted(std::string& out, std::string_view utf8, JsonText form = JsonText::Ascii);

// The same, returned as a new string.
std::string jsonQuote(std::string_view utf8, JsonText form = JsonText::Ascii);

}  // namespace zk
