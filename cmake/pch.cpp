// The one unit of the targets that make the precompiled headers (cmake/Kartovex.cmake).
