// Placeholder until the folder's first source lands.
namespace kartovex_kit { int anchor() { return 0; } }
