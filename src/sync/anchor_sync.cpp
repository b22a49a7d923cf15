// Placeholder until the folder's first source lands.
namespace kartovex_sync { int anchor() { return 0; } }
