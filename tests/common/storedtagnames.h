#pragma once

// Tag texts as another archive may hold them, and the names this program
// stores for them: the separator in any case of its letters, blanks and
// empty names as a user could not type them.
namespace StoredTagNames {

struct Case
{
    const char *source;
    const char *stored;
};

inline constexpr Case Cases[] = {
    {"p</TAGS>q", "p</tags>q"},
    {"p</tags>q", "p</tags>q"},
    {" a </Tags>b</tags></tags>", "a</tags>b"},
    {"x</tags>", "x"},
    {"</TAGS>", ""},
};

} // namespace StoredTagNames
