/*
 * Resolves a resource name to an existing file. LocateResource splits the name, then asks
 * GetBundleDir and GetUserMusicDir for folders only when their step is reached. Nothing is cached,
 * so the environment and file system are read afresh on each call. The folder helpers report
 * failure as an empty string, which callers test before building a path from it.
 */
#include "platform/graphics/LocateResource.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace iplug {

namespace {

bool IsFile(const std::string& path)
{
  // stat follows symbolic links, so a link to a regular file counts and a folder does not.
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string LowerCase(std::string_view s)
{
  std::string out(s);
  // The cast matters: tolower is undefined for negative char values.
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view LastComponent(std::string_view path)
{
  const size_t slash = path.find_last_of('/');
  // The result is a view into the argument and must not outlive it.
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view DirName(std::string_view path)
{
  const size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// The name without the extension of its last component, and that extension (without the dot).
void SplitExtension(std::string_view name, std::string_view& stem, std::string_view& ext)
{
  const std::string_view last = LastComponent(name);
  const size_t dot = last.find_last_of('.');
  // A leading dot starts no extension: ".png" is all stem.
  if (dot == std::string_view::npos || dot == 0) {
    stem = name;
    ext = {};
    return;
  }
  // Turns the dot's place in the last component into one in the whole name: for "img/knob.png", 12
  // - 8 + 4 = 8, giving "img/knob" and "png".
  const size_t cut = name.size() - last.size() + dot;
  stem = name.substr(0, cut);
  ext = name.substr(cut + 1);
}

} // namespace

std::string GetBundleDir()
{
  Dl_info info {};
  // The address of this very function makes dladdr name the shared object that contains it.
  if (::dladdr(reinterpret_cast<void*>(&GetBundleDir), &info) == 0 || !info.dli_fname)
    return {};
  // Gives an absolute path with links resolved, in malloc'd memory that is freed once copied. The
  // views below point into that copy.
  char* real = ::realpath(info.dli_fname, nullptr);
  if (!real)
    return {};
  const std::string so(real);
  std::free(real);
  const std::string_view arch = DirName(so);      // .../X.vst3/Contents/x86_64-linux
  const std::string_view contents = DirName(arch); // .../X.vst3/Contents
  const std::string_view bundle = DirName(contents);
  // The length test must precede the substr, where size() - 5 would wrap around for a short path.
  if (LastComponent(contents) != "Contents" || arch.empty() || bundle.size() < 5 ||
      LowerCase(bundle.substr(bundle.size() - 5)) != ".vst3")
    return {};
  return std::string(bundle);
}

namespace {

// The folder of a well-formed XDG_MUSIC_DIR="$HOME/..." or ="/..." line ($HOME becomes home); "" otherwise.
std::string ParseUserDirsMusicLine(std::string_view line, const std::string& home)
{
  constexpr std::string_view kKey = "XDG_MUSIC_DIR", kHome = "$HOME";
  auto skipBlanks = [&line] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
      line.remove_prefix(1);
  };
  skipBlanks();
  if (line.substr(0, kKey.size()) != kKey)
    return {};
  line.remove_prefix(kKey.size());
  skipBlanks();
  if (line.empty() || line.front() != '=')
    return {};
  line.remove_prefix(1);
  skipBlanks();
  if (line.empty() || line.front() != '"')
    return {};
  line.remove_prefix(1);
  std::string out;
  // Only a slash or the closing quote may follow, so "$HOMEDIR" is not read as $HOME plus "DIR";
  // it falls to the next branch and is rejected.
  if (line.substr(0, kHome.size()) == kHome && (line.size() > kHome.size() &&
                                                (line[kHome.size()] == '/' || line[kHome.size()] == '"'))) {
    if (home.empty())
      return {};
    out = home;
    line.remove_prefix(kHome.size());
  } else if (line.empty() || line.front() != '/') {
    return {}; // only "$HOME/..." and absolute paths are valid here
  }
  // Backslash escapes as the shell reads them inside double quotes; any other expansion is not ours to do.
  bool closed = false;
  while (!line.empty()) {
    const char c = line.front();
    line.remove_prefix(1);
    if (c == '"') {
      closed = true;
      break;
    }
    if (c == '$' || c == '`')
      return {};
    if (c == '\\') {
      if (line.empty())
        return {};
      out += line.front();
      line.remove_prefix(1);
      continue;
    }
    out += c;
  }
  skipBlanks();
  // A missing closing quote, or anything but blanks or a comment after it, rejects the whole line.
  if (!closed || !(line.empty() || line.front() == '#'))
    return {};
  return out;
}

std::string HomeDir()
{
  const char* home = std::getenv("HOME");
  // An unset or empty HOME falls back to the user database entry.
  if (!home || !*home) {
    const passwd* pw = ::getpwuid(::getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  return home && *home ? std::string(home) : std::string();
}

// XDG_MUSIC_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config); the last valid line wins.
std::string MusicDirFromUserDirs(const std::string& home)
{
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string path;
  if (config && config[0] == '/')
    path = config; // a relative value is invalid and ignored
  else if (!home.empty())
    path = home + "/.config";
  else
    return {};
  std::ifstream file(path + "/user-dirs.dirs");
  std::string line, found;
  while (std::getline(file, line)) {
    std::string dir = ParseUserDirsMusicLine(line, home);
    // A rejected line yields "", so it does not erase an earlier valid one. If the file cannot be
    // opened, the loop does not run.
    if (!dir.empty())
      found = std::move(dir);
  }
  return found;
}

} // namespace

std::string GetUserMusicDir()
{
  if (const char* xdg = std::getenv("XDG_MUSIC_DIR"); xdg && *xdg)
    return xdg;
  const std::string home = HomeDir();
  if (std::string dir = MusicDirFromUserDirs(home); !dir.empty())
    return dir;
  if (home.empty())
    return {};
  return home + "/Music";
}

std::string LocateResource(const char* name, const char* type, const char* sharedSubPath, const char* bundleDir)
{
  if (!name || !*name)
    return {};
  const std::string_view nameView(name);
  const std::string typeStr = type ? type : "";
  std::string_view stem, ext;
  SplitExtension(nameView, stem, ext);
  // Case is ignored here, but the paths below use the spelling of type: "Knob.PNG" with "png"
  // looks for "Knob.png".
  const bool extMatches = !typeStr.empty() && LowerCase(ext) == LowerCase(typeStr);

  if (extMatches) {
    const std::string bundle = (bundleDir && *bundleDir) ? std::string(bundleDir) : GetBundleDir();
    if (!bundle.empty()) {
      // The stem keeps its subfolders here, while the Music folder step drops them: "img/knob.png"
      // becomes Resources/img/knob.png here and Resources/knob.png there.
      const std::string path = bundle + "/Contents/Resources/" + std::string(stem) + "." + typeStr;
      if (IsFile(path))
        return path;
    }
    if (sharedSubPath && *sharedSubPath) {
      const std::string music = GetUserMusicDir();
      if (!music.empty()) {
        std::string_view lastStem, lastExt;
        SplitExtension(LastComponent(nameView), lastStem, lastExt);
        const std::string path = music + "/" + sharedSubPath + "/Resources/" + std::string(lastStem) + "." + typeStr;
        if (IsFile(path))
          return path;
      }
    }
  }
  // Also reached when the extension did not match. A relative name is resolved against the
  // process's current directory.
  if (IsFile(name))
    return name;
  return {};
}

} // namespace iplug
