// Placeholder until the folder's first source lands.
namespace kartovex_platform { int anchor() { return 0; } }
