/*
 * Edits one line of UTF-8 held as a byte string with a byte caret. Text from the constructor,
 * setText or typing goes through insert, which cleans it, cuts it to the limit and moves the caret
 * past it. Deleting builds on caret movement: backspace and erase step with left or right, then
 * remove the bytes stepped over. Because the stored text is well formed, those steps can find code
 * point edges from continuation bytes alone.
 */
#include "platform/ui/text_input.h"

#include <algorithm>

#include "platform/loop/input.h"

namespace zk {
namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is malformed (overlong forms,
// surrogates and values past U+10FFFF included).
size_t sequenceAt(std::string_view s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = 0;
    uint32_t cp = 0;
    if (c < 0x80) return 1;
    if ((c >> 5) == 0x6) { len = 2; cp = c & 0x1F; }
    else if ((c >> 4) == 0xE) { len = 3; cp = c & 0x0F; }
    else if ((c >> 3) == 0x1E) { len = 4; cp = c & 0x07; }
    else return 0;
    // Must come before the loop, which reads s[i + k] without a bounds check; a sequence cut off
    // by the end of the text counts as malformed.
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if (!continuation(d)) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Smallest code point allowed for each length, indexed by len. The bytes C0 AF decode to 0x2F,
    // below the 0x80 needed for two bytes, so they are refused.
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

// maxLength_ has to be set before setText runs, since insert reads it to cut the text.
TextInput::TextInput(std::string text, size_t caret, int maxLength) : maxLength_(maxLength) {
    setText(text);
    // A caret handed in from outside may sit anywhere: move it back onto a boundary.
    caret_ = std::min(caret, text_.size());
    while (caret_ > 0 && caret_ < text_.size() && continuation(static_cast<unsigned char>(text_[caret_]))) --caret_;
}

size_t TextInput::codepoints(std::string_view s) {
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) {
        return !continuation(static_cast<unsigned char>(c));
    }));
}

size_t TextInput::length() const { return codepoints(text_); }

std::string TextInput::clean(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t len = sequenceAt(s, i);
        if (len == 0) {
            // Skipping a single byte keeps valid text right after a broken lead: E2 41 loses E2
            // and keeps "A".
            ++i;  // a stray or broken byte
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const bool control = len == 1 && (c < 0x20 || c == 0x7F);
        // C1 controls (U+0080..U+009F) are as unprintable as the ASCII ones.
        const bool c1 = len == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0;
        if (!control && !c1) out.append(s.substr(i, len));
        i += len;
    }
    return out;
}

void TextInput::setText(std::string_view s) {
    text_.clear();
    caret_ = 0;
    insert(s);
}

bool TextInput::insert(std::string_view utf8) {
    const std::string add = clean(utf8);
    // The min stops the unsigned subtraction from wrapping below zero. Without a limit, the byte
    // count is room enough, as no code point takes less than one byte.
    size_t room = maxLength_ > 0 ? static_cast<size_t>(maxLength_) - std::min(length(), static_cast<size_t>(maxLength_))
                                 : add.size();
    size_t take = 0;
    while (take < add.size() && room > 0) {
        ++take;
        while (take < add.size() && continuation(static_cast<unsigned char>(add[take]))) ++take;
        --room;
    }
    if (take == 0) return false;
    text_.insert(caret_, add, 0, take);
    caret_ += take;
    return true;
}

void TextInput::left() {
    if (caret_ == 0) return;
    --caret_;
    while (caret_ > 0 && continuation(static_cast<unsigned char>(text_[caret_]))) --caret_;
}

void TextInput::right() {
    if (caret_ >= text_.size()) return;
    ++caret_;
    while (caret_ < text_.size() && continuation(static_cast<unsigned char>(text_[caret_]))) ++caret_;
}

bool TextInput::backspace() {
    if (caret_ == 0) return false;
    // With "aé" and the caret at 3, left() stops at 1 and two bytes go.
    const size_t to = caret_;
    left();
    text_.erase(caret_, to - caret_);
    return true;
}

bool TextInput::erase() {
    if (caret_ >= text_.size()) return false;
    const size_t from = caret_;
    right();
    text_.erase(from, caret_ - from);
    caret_ = from;
    return true;
}

bool TextInput::apply(const Input& in) {
    // Comparing end states means a letter typed and backspaced within one frame reports no change.
    const std::string before = text_;
    const size_t caretBefore = caret_;
    if (!in.text().empty()) insert(in.text());
    if (in.keyWentDown(Key::Backspace)) backspace();
    if (in.keyWentDown(Key::Delete)) erase();
    if (in.keyWentDown(Key::Left)) left();
    if (in.keyWentDown(Key::Right)) right();
    if (in.keyWentDown(Key::Home)) home();
    if (in.keyWentDown(Key::End)) end();
    return caret_ != caretBefore || text_ != before;
}

}  // namespace zk
