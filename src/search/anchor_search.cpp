// Placeholder until the folder's first source lands.
namespace kartovex_search { int anchor() { return 0; } }
