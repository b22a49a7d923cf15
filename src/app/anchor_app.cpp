// Placeholder until the folder's first source lands.
namespace kartovex_app { int anchor() { return 0; } }
