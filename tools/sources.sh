# Sourced by the checks of tools/: what they share about the sources of src/.

# Lists, one a line from `folder`, the C and C++ files that are not .cpp or
# .h: the checks read only those two, so any other is refused.
other_sources() {
  (cd "$1" && find . -type f \( -iname '*.c' -o -iname '*.cc' -o -iname '*.cxx' -o -iname '*.c++' -o -iname '*.cp' \
    -o -name '*.CPP' -o -iname '*.hpp' -o -iname '*.hh' -o -iname '*.hxx' -o -iname '*.h++' -o -name '*.H' \
    -o -iname '*.inl' -o -iname '*.ipp' -o -iname '*.tpp' -o -iname '*.tcc' -o -iname '*.inc' \) -print |
    sed 's|^\./||' | LC_ALL=C sort)
}

# Reads a build folder's compile_commands.json and prints, for each unit the
# compiler compiled, "<directory>\t<file>\t<object>\t<command>", the command
# as the shell takes it and the object's path absolute.
compile_units() {
  awk '
    function text(line) {
      sub(/^[^:]*: *"/, "", line)
      sub(/",? *$/, "", line)
      gsub(/\\\\/, "\001", line)
      gsub(/\\"/, "\"", line)
      gsub(/\001/, "\\", line)
      return line
    }
    /^ *"directory":/ { directory = text($0) }
    /^ *"command":/ { command = text($0) }
    /^ *"file":/ { file = text($0) }
    /^ *}/ {
      output = command
      sub(/.* -o /, "", output)
      sub(/ .*/, "", output)
      if (output !~ /^\//) output = directory "/" output
      printf "%s\t%s\t%s\t%s\n", directory, file, output, command
      directory = command = file = output = ""
    }' "$1/compile_commands.json"
}

# The sources a unit compiles: the file itself, or for a unity source
# (CMake's UNITY_BUILD, ".../Unity/unity_<n>_cxx.cxx") each file it includes.
unit_sources() {
  case "$1" in
    */Unity/unity_*.cxx) sed -n 's/^#include "\(.*\)"$/\1/p' "$1" ;;
    *) echo "$1" ;;
  esac
}
