/*
 * Checks where image and font files are looked up on disk, and what bitmaps and fonts come out of
 * the files found. The first tests call the lookup functions directly, with a temporary directory
 * standing for the bundle, the Music folder and the home directory. The BitmapFixture tests go
 * through a graphics object instead, which gets its bundle directory from SetUp and reaches the
 * Music folder through the environment. Results are mostly compared as full paths, so environment
 * variables have to be set before the lookup under test runs.
 */
#include "GraphicsTestSupport.h"
#include "platform/graphics/APIBitmap.h"
#include "platform/graphics/LocateResource.h"

#include <gtest/gtest.h>

#include <memory>

namespace qvtest {
namespace {

// The directory must stay the first member, because both path strings are built from it. They are
// only strings: a folder comes into being when a test writes a file below it.
struct Places {
  TempDir tmp;
  std::string bundle = (tmp.Path() / "Test.vst3").string();
  std::string music = (tmp.Path() / "Music").string();
  std::string BundleRes(const std::string& f) const { return bundle + "/Contents/Resources/" + f; }
  std::string MusicRes(const std::string& f) const { return music + "/quillovar/Resources/" + f; }
};

TEST(LocateResource, SearchesBundleThenMusicFolderThenPlainPath)
{
  Places p;
  ScopedEnv env("XDG_MUSIC_DIR", p.music.c_str());
  const std::string plain = p.tmp.Write("elsewhere/back.png", "x").string();

  // Neither folder holds a back.png yet, so the full path is what remains.
  EXPECT_EQ(iplug::LocateResource(plain.c_str(), "png", "quillovar", p.bundle.c_str()), plain);
  p.tmp.Write("Music/quillovar/Resources/back.png", "m");
  EXPECT_EQ(iplug::LocateResource(plain.c_str(), "png", "quillovar", p.bundle.c_str()), p.MusicRes("back.png"))
    << "the Music folder uses the last path component of the name";
  p.tmp.Write("Test.vst3/Contents/Resources/back.png", "b");
  // All three copies exist by now, so getting the bundle's one proves that it outranks the Music
  // folder.
  EXPECT_EQ(iplug::LocateResource("back.png", "png", "quillovar", p.bundle.c_str()), p.BundleRes("back.png"));
}

TEST(LocateResource, NeedsMatchingExtensionForBundleAndMusicFolder)
{
  Places p;
  ScopedEnv env("XDG_MUSIC_DIR", p.music.c_str());
  p.tmp.Write("Test.vst3/Contents/Resources/font.ttf", "b");
  p.tmp.Write("Music/quillovar/Resources/font.ttf", "m");
  EXPECT_EQ(iplug::LocateResource("font.TTF", "ttf", "quillovar", p.bundle.c_str()), p.BundleRes("font.ttf"))
    << "extension compared without regard to case";
  // Both folders hold font.ttf, yet a name with another extension, or none, must not be matched to
  // it. An empty string is the answer for not found, and null or empty names get it too.
  EXPECT_EQ(iplug::LocateResource("font.png", "ttf", "quillovar", p.bundle.c_str()), "");
  EXPECT_EQ(iplug::LocateResource("font", "ttf", "quillovar", p.bundle.c_str()), "");
  EXPECT_EQ(iplug::LocateResource("", "ttf", "quillovar", p.bundle.c_str()), "");
  EXPECT_EQ(iplug::LocateResource(nullptr, "ttf", "quillovar", p.bundle.c_str()), "");
}

TEST(LocateResource, MusicFolderFallsBackToHomeMusic)
{
  Places p;
  ScopedEnv xdg("XDG_MUSIC_DIR", nullptr);
  ScopedEnv home("HOME", p.tmp.Path().c_str());
  // With this unset the settings file is looked for under HOME, which is the temporary directory,
  // so the settings of whoever runs the tests cannot leak in.
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(iplug::GetUserMusicDir(), p.music);
  p.tmp.Write("Music/quillovar/Resources/back.png", "m");
  EXPECT_EQ(iplug::LocateResource("back.png", "png", "quillovar", p.bundle.c_str()), p.MusicRes("back.png"));
}

// A home with a desktop's user-dirs.dirs; the environment variable stays unset unless a test sets it.
struct UserDirsHome {
  TempDir tmp;
  // Order matters here: home is built from tmp, and homeEnv below is built from home.
  std::string home = tmp.Path().string();
  ScopedEnv homeEnv {"HOME", home.c_str()};
  ScopedEnv xdgEnv {"XDG_MUSIC_DIR", nullptr};
  ScopedEnv configEnv {"XDG_CONFIG_HOME", nullptr};
  void WriteDirs(const std::string& text, const std::string& configDir = ".config")
  {
    tmp.Write(configDir + "/user-dirs.dirs", text);
  }
};

TEST(UserMusicDir, ReadsTheDesktopsUserDirsFileAfterTheEnvironment)
{
  UserDirsHome h;
  h.WriteDirs("# written by xdg-user-dirs-update\n"
              "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
              "XDG_MUSIC_DIR=\"$HOME/Musik\"\n"
              "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
  EXPECT_EQ(iplug::GetUserMusicDir(), h.home + "/Musik");
  {
    // The inner scope limits the override, so the checks after it see the variable unset again.
    ScopedEnv env("XDG_MUSIC_DIR", "/srv/audio");
    EXPECT_EQ(iplug::GetUserMusicDir(), "/srv/audio") << "the environment variable comes first";
  }
  // $XDG_CONFIG_HOME moves the file; without one there, ~/Music.
  const std::string other = (h.tmp.Path() / "cfg").string();
  ScopedEnv config("XDG_CONFIG_HOME", other.c_str());
  // The file in .config still names Musik. Getting Music shows that it is not consulted once
  // XDG_CONFIG_HOME points elsewhere.
  EXPECT_EQ(iplug::GetUserMusicDir(), h.home + "/Music");
  h.WriteDirs("XDG_MUSIC_DIR=\"/media/Sammlung\"\n", "cfg");
  EXPECT_EQ(iplug::GetUserMusicDir(), "/media/Sammlung");
}

TEST(UserMusicDir, SharedResourcesAreFoundInTheUserDirsMusicFolder)
{
  UserDirsHome h;
  h.WriteDirs("XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
  const std::string found = h.tmp.Write("Musik/quillovar/Resources/back.png", "m").string();
  // A decoy in the default folder: if the user-dirs entry were ignored, the lookup would return
  // this path instead.
  h.tmp.Write("Music/quillovar/Resources/back.png", "default");
  const std::string noBundle = (h.tmp.Path() / "None.vst3").string();
  EXPECT_EQ(iplug::LocateResource("back.png", "png", "quillovar", noBundle.c_str()), found);
}

TEST(UserMusicDir, MalformedOrForeignLinesCountAsAbsent)
{
  struct Case { const char* file; const char* expect; }; // expect: relative to home, or absolute
  // The first five entries yield a value: spaces around the equals sign, a trailing comment and
  // escaped quotes are accepted, and the last valid line wins. A malformed later line does not
  // cancel an earlier good one, hence /A in the fifth. The others have no usable line and fall
  // back to /Music.
  const Case cases[] = {
    {"XDG_MUSIC_DIR=\"$HOME/Musik\"", "/Musik"},
    {"  XDG_MUSIC_DIR = \"$HOME/Mu sik\"  # comment", "/Mu sik"},
    {"XDG_MUSIC_DIR=\"$HOME/Say \\\"Hi\\\"\"", "/Say \"Hi\""},
    {"XDG_MUSIC_DIR=\"$HOME/A\"\nXDG_MUSIC_DIR=\"$HOME/B\"", "/B"},
    {"XDG_MUSIC_DIR=\"$HOME/A\"\nXDG_MUSIC_DIR=\"$HOME/$(rm -rf x)\"", "/A"},
    {"XDG_MUSIC_DIR=$HOME/Musik", "/Music"},
    {"XDG_MUSIC_DIR=\"$HOME/Musik", "/Music"},
    {"XDG_MUSIC_DIR=\"$HOME/Musik\" extra", "/Music"},
    {"XDG_MUSIC_DIR=\"Musik\"", "/Music"},
    {"XDG_MUSIC_DIR=\"$HOMEX/Musik\"", "/Music"},
    {"XDG_MUSIC_DIR=\"${HOME}/Musik\"", "/Music"},
    {"XDG_MUSIC_DIR=\"$HOME/`id`\"", "/Music"},
    {"XDG_MUSIC_DIR=\"\"", "/Music"},
    {"export XDG_MUSIC_DIR=\"$HOME/Musik\"", "/Music"},
    {"# XDG_MUSIC_DIR=\"$HOME/Musik\"", "/Music"},
    {"XDG_MUSIC_DIRS=\"$HOME/Musik\"", "/Music"},
    {"XDG_DOWNLOAD_DIR=\"$HOME/Musik\"", "/Music"},
    {"", "/Music"},
  };
  for (const Case& c : cases) {
    // A fresh home for each case, so no file is carried over from the one before.
    UserDirsHome h;
    h.WriteDirs(std::string(c.file) + "\n");
    EXPECT_EQ(iplug::GetUserMusicDir(), h.home + c.expect) << c.file;
  }
}

TEST(LocateResource, TestExecutableIsNotInABundle)
{
  // This is why the other tests pass a bundle directory themselves.
  EXPECT_EQ(iplug::GetBundleDir(), "");
}

// Members are destroyed in reverse order, so the graphics object goes before the delegate it was
// made with, and the temporary directory goes last.
struct BitmapFixture : ::testing::Test {
  Places p;
  ScopedEnv env {"XDG_MUSIC_DIR", p.music.c_str()};
  TestDelegate dlg;
  std::unique_ptr<IGraphics> g {MakeGraphics(dlg, 800, 580, 60, 1.f)};
  void SetUp() override { g->SetBundleDir(p.bundle.c_str()); }
};

TEST_F(BitmapFixture, StandardDisplayPrefersScale1ThenTriesThreeDownward)
{
  // Both files describe the same 8 by 6 picture: 16 / 2 and 24 / 3 are 8, 12 / 2 and 18 / 3 are 6.
  // Only the reported scale tells which was taken.
  p.tmp.WritePng("Test.vst3/Contents/Resources/back@2x.png", 16, 12, 0, 255, 0);
  p.tmp.WritePng("Test.vst3/Contents/Resources/back@3x.png", 24, 18, 0, 0, 255);
  IBitmap bmp = g->LoadBitmap("back.png", 1, false, 0);
  ASSERT_TRUE(bmp.GetAPIBitmap());
  EXPECT_EQ(bmp.GetScale(), 3) << "wanted 1: order 1, 3, 2";
  EXPECT_FLOAT_EQ(bmp.FW(), 8.f);
  EXPECT_FLOAT_EQ(bmp.FH(), 6.f);

  // A new graphics object has no bitmap loaded under this name, so the back.png written below is
  // looked for on disk.
  TestDelegate dlg2;
  std::unique_ptr<IGraphics> g2(MakeGraphics(dlg2, 800, 580, 60, 1.f));
  g2->SetBundleDir(p.bundle.c_str());
  p.tmp.WritePng("Test.vst3/Contents/Resources/back.png", 8, 6, 255, 0, 0);
  bmp = g2->LoadBitmap("back.png", 1, false, 0);
  EXPECT_EQ(bmp.GetScale(), 1);
  EXPECT_EQ(bmp.W(), 8);
}

TEST_F(BitmapFixture, DoubleDensityTriesEveryPlaceForScale2BeforeScale1)
{
  // The bundle comes first among the places but has only the scale 1 file, so density must
  // outweigh place for the Music file to win.
  p.tmp.WritePng("Test.vst3/Contents/Resources/back.png", 800, 580, 255, 0, 0);
  p.tmp.WritePng("Music/quillovar/Resources/back@2x.png", 1600, 1160, 0, 255, 0);
  g->SetScreenScale(2.f);
  IBitmap bmp = g->LoadBitmap("back.png", 1, false, 0);
  ASSERT_TRUE(bmp.IsValid());
  EXPECT_EQ(bmp.GetScale(), 2);
  EXPECT_EQ(bmp.GetAPIBitmap()->GetPath(), p.MusicRes("back@2x.png"));
  EXPECT_FLOAT_EQ(bmp.FW(), 800.f) << "1600 px at scale 2 covers the 800 px editor";
  EXPECT_FLOAT_EQ(bmp.FH(), 580.f);
}

TEST_F(BitmapFixture, ExplicitTargetScaleAndFrames)
{
  p.tmp.WritePng("Test.vst3/Contents/Resources/strip.png", 40, 10, 1, 2, 3);
  p.tmp.WritePng("Test.vst3/Contents/Resources/strip@2x.png", 80, 20, 1, 2, 3);
  // Four frames side by side with scale 2 asked for, although the screen scale is 1. The 80 px
  // strip is 40 units wide, so one frame is 40 / 4 = 10.
  IBitmap bmp = g->LoadBitmap("strip.png", 4, true, 2);
  EXPECT_EQ(bmp.GetScale(), 2);
  EXPECT_FLOAT_EQ(bmp.FW(), 10.f);
  EXPECT_FLOAT_EQ(bmp.FH(), 10.f);
  EXPECT_EQ(bmp.N(), 4);
}

TEST_F(BitmapFixture, MissingOrUnsupportedGivesEmptyBitmap)
{
  EXPECT_FALSE(g->LoadBitmap("back.png").GetAPIBitmap());
  p.tmp.Write("Test.vst3/Contents/Resources/back.gif", "GIF89a");
  EXPECT_FALSE(g->LoadBitmap("back.gif").IsValid());
  // The extension is a supported one, so here it is the content that has to be rejected.
  p.tmp.Write("Test.vst3/Contents/Resources/broken.png", "not a png");
  EXPECT_FALSE(g->LoadBitmap("broken.png").IsValid());
  EXPECT_FALSE(g->LoadBitmap("").IsValid());
}

TEST_F(BitmapFixture, ImageIsReadOncePerGraphicsObject)
{
  const auto file = p.tmp.WritePng("Test.vst3/Contents/Resources/back.png", 8, 6, 255, 0, 0);
  IBitmap a = g->LoadBitmap("back.png");
  // With the file gone, the second load can only be served from memory.
  std::filesystem::remove(file);
  IBitmap b = g->LoadBitmap("back.png");
  EXPECT_EQ(a.GetAPIBitmap(), b.GetAPIBitmap());
}

TEST_F(BitmapFixture, FontFileFromBundleAndSystemFallback)
{
  EXPECT_FALSE(g->LoadFont("Roboto-Regular", "Roboto-Regular.ttf")) << "not in any place";
  p.tmp.Write("Test.vst3/Contents/Resources/Bad.ttf", "not a font");
  EXPECT_FALSE(g->LoadFont("Bad", "Bad.ttf"));
  // A file that was found but could not be read as a font must not leave its name registered.
  EXPECT_FALSE(g->HasFont("Bad"));

  // copy_file creates no directories; the Resources folder exists because Bad.ttf was written
  // there above.
  std::filesystem::copy_file(QV_TEST_ROBOTO_TTF, p.BundleRes("Roboto-Regular.ttf"));
  EXPECT_TRUE(g->LoadFont("Roboto-Regular", "Roboto-Regular.ttf"));
  EXPECT_EQ(g->GetFontPath("Roboto-Regular"), p.BundleRes("Roboto-Regular.ttf"));
}

TEST_F(BitmapFixture, HelveticaResolvesToAnInstalledFace)
{
  // Here the second argument is a family name, not a file. Which face answers depends on the
  // machine, so only the existence of its file is checked.
  ASSERT_TRUE(g->LoadFont("Roboto-Regular", "Helvetica", ETextStyle::Normal));
  const std::string path = g->GetFontPath("Roboto-Regular");
  EXPECT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_TRUE(g->LoadFont("Other", "No Such Family 1234", ETextStyle::Normal)) << "unknown families still get a face";
}

} // namespace
} // namespace qvtest
