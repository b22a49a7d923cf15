// Placeholder until the folder's first source lands.
namespace kartovex_editor { int anchor() { return 0; } }
