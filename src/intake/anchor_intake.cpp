// Placeholder until the folder's first source lands.
namespace kartovex_intake { int anchor() { return 0; } }
