// Anchor of the resource library; the resources themselves are compiled in by CMake.
namespace kartovex { int resourcesAnchor() { return 0; } }
