// Placeholder until the folder's first source lands.
namespace kartovex_viewer { int anchor() { return 0; } }
