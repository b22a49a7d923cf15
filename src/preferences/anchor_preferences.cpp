// Placeholder until the folder's first source lands.
namespace kartovex_preferences { int anchor() { return 0; } }
