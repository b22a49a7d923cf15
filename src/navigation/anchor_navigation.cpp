// Placeholder until the folder's first source lands.
namespace kartovex_navigation { int anchor() { return 0; } }
