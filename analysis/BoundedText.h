// A text that holds at most N single-byte characters; a longer value is cut on assignment.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace MP3Tools {

// Wraps a std::string so that its length never exceeds N: the text constructors and assignments
// all pass through a string_view cut to N, and readers get the stored string by const reference,
// so they can't lengthen it.
template <std::size_t N>
class TBoundedText {
public:
    static constexpr std::size_t Bound = N;

    TBoundedText() = default;
    // substr from 0 can't throw, even for empty text; with N = 4, "Title" is stored as "Titl".
    TBoundedText(std::string_view text) : text_(text.substr(0, N)) {}  // NOLINT: implicit by design
    TBoundedText(const std::string& text) : TBoundedText(std::string_view(text)) {}
    TBoundedText(const char* text) : TBoundedText(std::string_view(text)) {}

    TBoundedText& operator=(std::string_view text) {
        text_.assign(text.substr(0, N));
        return *this;
    }
    // Without this exact match, a std::string would convert equally well to string_view or
    // TBoundedText, making the assignment ambiguous.
    TBoundedText& operator=(const std::string& text) { return *this = std::string_view(text); }
    TBoundedText& operator=(const char* text) { return *this = std::string_view(text); }

    operator const std::string&() const noexcept { return text_; }  // NOLINT: implicit by design
    const std::string& str() const noexcept { return text_; }
    const char* c_str() const noexcept { return text_.c_str(); }
    std::size_t size() const noexcept { return text_.size(); }
    bool empty() const noexcept { return text_.empty(); }
    void clear() noexcept { text_.clear(); }

    friend bool operator==(const TBoundedText& a, const TBoundedText& b) { return a.text_ == b.text_; }
    // The other side isn't cut first, so a value that was shortened compares unequal to its
    // source.
    friend bool operator==(const TBoundedText& a, std::string_view b) { return a.text_ == b; }
    friend bool operator==(const TBoundedText& a, const std::string& b) { return a.text_ == b; }
    friend bool operator==(const TBoundedText& a, const char* b) { return a.text_ == b; }

private:
    std::string text_;
};

}  // namespace MP3Tools
