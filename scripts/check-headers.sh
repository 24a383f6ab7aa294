#!/usr/bin/env bash
# Checks the include rules that keep the build cheap (scripts/README.md, "Rules for everyone"):
#
#  1. Heavy third-party headers (Box2D, CGAL, Boost, Vorbis/Ogg, FreeType, SimpleIni, TinyXML,
#     SDL, OpenGL/EGL, curl, libzip, libpng, libjpeg, zlib) are included by .cpp files only,
#     never by a header that other code includes. One allowance: a header may include one when
#     every file that includes it is a .cpp file of the header's own folder (a physics test
#     fixture, say), so the third-party header reaches nothing outside that folder.
#  2. In src/, SDL, OpenGL/EGL, curl, libzip and POSIX headers only under src/platform/.
#
# Looks at src/, tests/, tools/ and bench/. Prints one line per breach, naming the file, the
# line and the header, and exits 1; prints nothing and exits 0 when the tree keeps the rules.
set -euo pipefail
cd "$(dirname "$0")/.."

heavy='box2d/|CGAL/|boost/|vorbis/|ogg/|ft2build[.]h|freetype/|SimpleIni[.]h|tinyxml2?[.]h|SDL[^/]*/|SDL[_a-z0-9]*[.]h|GL/|GLES[0-9]*/|EGL/|KHR/|curl/|zip[.]h|zipconf[.]h|png[.]h|pngconf[.]h|jpeglib[.]h|jerror[.]h|zlib[.]h'
platform_only='SDL[^/]*/|SDL[_a-z0-9]*[.]h|GL/|GLES[0-9]*/|EGL/|KHR/|curl/|zip[.]h|zipconf[.]h|unistd[.]h|fcntl[.]h|spawn[.]h|dirent[.]h|pthread[.]h|dlfcn[.]h|poll[.]h|termios[.]h|pwd[.]h|grp[.]h|signal[.]h|sched[.]h|semaphore[.]h|glob[.]h|fnmatch[.]h|libgen[.]h|syslog[.]h|sys/|linux/|arpa/|netinet/|netdb[.]h'
folders=(src tests tools bench)

# One pass of awk over every file of the tree and every include line in it
# ("file:line:#include <name>").
{
  find "${folders[@]}" -type f | sed 's/^/file:/'
  grep -rnE --include='*.[ch]' --include='*.cc' --include='*.cpp' --include='*.cxx' \
    --include='*.hh' --include='*.hpp' --include='*.inl' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "${folders[@]}" | sed 's/^/include:/'
} | awk -v heavy="^($heavy)" -v platform_only="^($platform_only)" '
  function dir(path) { return path ~ /\// ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : "." }
  function tidy(path,   parts, n, i, out, kept, k) { # folds "." and ".." away
    n = split(path, parts, "/"); k = 0
    for (i = 1; i <= n; i++) {
      if (parts[i] == "." || parts[i] == "") continue
      if (parts[i] == ".." && k > 0 && kept[k] != "..") { k--; continue }
      kept[++k] = parts[i]
    }
    out = ""
    for (i = 1; i <= k; i++) out = out (i > 1 ? "/" : "") kept[i]
    return out
  }
  # The file an include names, as the compiler finds it: beside the including file first,
  # then under the include folders of the build (src/, tests/, tools/).
  function resolve(from, name,   c) {
    c = tidy(dir(from) "/" name); if (c in files) return c
    c = tidy("src/" name); if (c in files) return c
    c = tidy("tests/" name); if (c in files) return c
    c = tidy("tools/" name); if (c in files) return c
    return ""
  }
  function source(path) { return path ~ /\.(c|cc|cpp|cxx)$/ }
  /^file:/ { files[substr($0, 6)] = 1; next }
  {
    line = substr($0, 9)
    file = line; sub(/:.*/, "", file)
    at = line; sub(/^[^:]*:/, "", at); sub(/:.*/, "", at)
    name = line; sub(/^[^<"]*[<"]/, "", name); sub(/[>"].*/, "", name)
    n++; incFile[n] = file; incLine[n] = at; incName[n] = name
  }
  END {
    failed = 0
    for (i = 1; i <= n; i++) {
      target = resolve(incFile[i], incName[i])
      if (target != "") users[target] = users[target] " " incFile[i]
    }
    for (i = 1; i <= n; i++) {
      file = incFile[i]; name = incName[i]; where = file ":" incLine[i]
      if (file ~ /^src\// && file !~ /^src\/platform\// && name ~ platform_only) {
        print "check-headers: " where " includes <" name ">: SDL, OpenGL, curl, libzip and POSIX headers belong in src/platform/ only." > "/dev/stderr"
        failed = 1
      }
      if (source(file) || name !~ heavy) continue
      outside = ""
      m = split(users[file], list, " ")
      for (j = 1; j <= m; j++)
        if (!source(list[j]) || dir(list[j]) != dir(file)) outside = outside " " list[j]
      if (outside != "") {
        print "check-headers: " where " includes <" name ">, a heavy third-party header, and is included by" outside ". Include <" name "> in the .cpp files that use it; the header forward-declares what it names (class b2Body;) or speaks the game'"'"'s own types." > "/dev/stderr"
        failed = 1
      }
    }
    exit failed
  }'
