#pragma once
// Where a drawn text breaks: lines at "\n", words at " ". The wrapped layout (ViewText.cpp)
// and everything that measures or shortens a text's words for it (the modal boxes) split
// with these, so a word is the same run of characters everywhere; any other character, a
// tab too, belongs to its word.
#include <string_view>

namespace textbreaks {

constexpr char kLineBreak = '\n';
constexpr char kWordBreak = ' ';
// Every character that ends a word: a word break or a line break.
constexpr std::string_view kWordEnds = " \n";

// Visits each piece of the text between delimiters, in order: two delimiters in a row give
// an empty piece, a delimiter at the very end gives no empty last piece.
template <class Visit>
void forEachPiece(std::string_view text, char delimiter, Visit visit) {
    if (text.empty()) return;
    size_t position = 0;
    for (;;) {
        const size_t found = text.find(delimiter, position);
        if (found == std::string_view::npos) {
            visit(text.substr(position));
            return;
        }
        visit(text.substr(position, found - position));
        position = found + 1;
        if (position >= text.size()) return;
    }
}

// The end of the word that starts at `at`: the next word or line break, else the text's end.
inline size_t wordEnd(std::string_view text, size_t at) {
    const size_t end = text.find_first_of(kWordEnds, at);
    return end == std::string_view::npos ? text.size() : end;
}

} // namespace textbreaks
