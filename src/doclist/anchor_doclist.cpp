// Placeholder until the folder's first source lands.
namespace kartovex_doclist { int anchor() { return 0; } }
