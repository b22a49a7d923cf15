// Placeholder until the folder's first source lands.
namespace kartovex_output { int anchor() { return 0; } }
