#include "ply/name_glob.h"

#include <cstddef>

namespace plyswap::ply {

namespace {

// Whether `byte` is in the set that starts at pattern[at] (just after `[`);
// `end` is set to the byte after the set's `]`, or to npos when the set is
// not closed (then `[` is a byte like any other).
bool in_set(std::string_view pattern, std::size_t at, unsigned char byte, std::size_t& end) {
    bool negated = false;
    if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^')) {
        negated = true;
        ++at;
    }
    bool found = false;
    bool first = true;
    while (at < pattern.size() && (first || pattern[at] != ']')) {
        first = false;
        unsigned char low = static_cast<unsigned char>(pattern[at]);
        if (low == '\\' && at + 1 < pattern.size()) {
            low = static_cast<unsigned char>(pattern[++at]);
        }
        unsigned char high = low;
        if (at + 2 < pattern.size() && pattern[at + 1] == '-' && pattern[at + 2] != ']') {
            high = static_cast<unsigned char>(pattern[at + 2]);
            at += 2;
        }
        found = found || (byte >= low && byte <= high);
        ++at;
    }
    if (at >= pattern.size()) {
        end = std::string_view::npos;
        return false;
    }
    end = at + 1;
    return found != negated;
}

bool matches_from(std::string_view pattern, std::size_t p, std::string_view name, std::size_t n) {
    // The last `*` and where in the name it stood: a mismatch later takes
    // one more byte into it (no recursion, no blow-up on many stars).
    std::size_t star = std::string_view::npos;
    std::size_t star_name = 0;
    while (n < name.size()) {
        if (p < pattern.size()) {
            const char c = pattern[p];
            if (c == '*') {
                star = p++;
                star_name = n;
                continue;
            }
            if (c == '?') {
                ++p;
                ++n;
                continue;
            }
            if (c == '[') {
                std::size_t end = 0;
                const bool in = in_set(pattern, p + 1, static_cast<unsigned char>(name[n]), end);
                if (end != std::string_view::npos) {
                    if (in) {
                        p = end;
                        ++n;
                        continue;
                    }
                } else if (name[n] == '[') {
                    ++p;
                    ++n;
                    continue;
                }
            } else {
                const bool escaped = c == '\\' && p + 1 < pattern.size();
                if (pattern[escaped ? p + 1 : p] == name[n]) {
                    p += escaped ? 2 : 1;
                    ++n;
                    continue;
                }
            }
        }
        if (star == std::string_view::npos) {
            return false;
        }
        p = star + 1;
        n = ++star_name;
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view name) {
    return matches_from(pattern, 0, name, 0);
}

bool is_glob(std::string_view pattern) {
    return pattern.find_first_of("*?[\\") != std::string_view::npos;
}

}  // namespace plyswap::ply
