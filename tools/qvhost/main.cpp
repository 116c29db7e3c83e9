// qvhost: runs the QUILLOVAR bundle over a WAV file as a Linux host does, to hear the plug-in
// without a DAW. Parameters are set by name and display text through the plug-in's own parsing.
#include "host/Plugin.h"

#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
const char* kUsage =
  "usage: qvhost [--bundle PATH] [--load-state FILE] [--save-state FILE] [--block N] [--bits 32|64]\n"
  "              IN.wav OUT.wav [Name=Value ...]\n"
  "  Runs QUILLOVAR over a mono or stereo WAV file. Name=Value sets a parameter by its name and a\n"
  "  text as the plug-in parses it, e.g. Cutoff=800 Resonance=70 Model=S-Filter Poles=4-Pole.\n"
  "  --bundle    the .vst3 bundle (default: the built one, else ~/.vst3/QUILLOVAR.vst3)\n"
  "  --load-state / --save-state   the 84-byte component state, before / after processing\n"
  "  --block     frames per process call (default 512); --bits  host sample size (default 32)\n";

// True for whatever stat can reach, directories included.
bool exists(const std::string& path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string soInBundle(const std::string& bundle) { return bundle + "/Contents/x86_64-linux/QUILLOVAR.so"; }

// The fallback path is not tested here; if nothing is there, loading the module reports it.
std::string defaultSo()
{
  if (exists(qvhost::bundleSoPath()))
    return qvhost::bundleSoPath();
  const char* home = std::getenv("HOME");
  return soInBundle(std::string(home ? home : "") + "/.vst3/QUILLOVAR.vst3");
}

int fail(const std::string& message)
{
  std::fprintf(stderr, "qvhost: %s\n", message.c_str());
  return 1;
}

// When the file cannot be opened, bytes keeps its old content; an empty file succeeds with no
// bytes.
bool readFile(const std::string& path, std::vector<uint8_t>& bytes)
{
  std::ifstream f(path, std::ios::binary);
  if (!f)
    return false;
  bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

// The host parameter whose title is name (ids 0..9 and the host's bypass), or -1.
long findParam(qvhost::Plugin& p, const std::string& name)
{
  for (int i = 0; i < p.paramCount(); ++i)
  {
    const Steinberg::Vst::ParameterInfo info = p.paramInfo(i);
    // The title must match exactly, including case, and the first match wins. Ids from 65536 up
    // are skipped, so those parameters cannot be set from the command line.
    if (qvhost::toUtf8(info.title) == name && info.id < 65536)
      return static_cast<long>(info.id);
  }
  return -1;
}
} // namespace

// Checks the arguments, reads the whole input, prepares the plug-in, processes block by block, and
// only then opens the output, so an earlier failure leaves an existing output file untouched. Exit
// code 2 means missing files or a bad block or bit size; failures reported through fail give 1.
int main(int argc, char** argv)
{
  std::string bundle, loadState, saveState;
  int block = 512;
  int bits = 32;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i)
  {
    const std::string a = argv[i];
    // Takes the next argument by advancing the loop's own i. At the end of the line it returns
    // false, so a trailing --block falls through to the "--" branch and is reported as incomplete.
    // That branch must therefore stay after the known options.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc)
        return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "-h" || a == "--help")
    {
      std::fputs(kUsage, stdout);
      return 0;
    }
    else if (a == "--bundle" && value(bundle))
      continue;
    else if (a == "--load-state" && value(loadState))
      continue;
    else if (a == "--save-state" && value(saveState))
      continue;
    else if (a == "--block" && value(v))
      block = std::atoi(v.c_str());
    else if (a == "--bits" && value(v))
      bits = std::atoi(v.c_str());
    else if (a.rfind("--", 0) == 0)
      return fail("unknown or incomplete option " + a + "\n" + kUsage);
    else
      positional.push_back(a);
  }
  // A --block or --bits text that is no number has become 0 through atoi and is caught here.
  if (positional.size() < 2 || block < 1 || (bits != 32 && bits != 64))
  {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string inPath = positional[0], outPath = positional[1];

  SF_INFO inInfo{};
  SNDFILE* in = sf_open(inPath.c_str(), SFM_READ, &inInfo);
  if (!in)
    return fail(inPath + ": " + sf_strerror(nullptr));
  const int channels = inInfo.channels;
  if (channels != 1 && channels != 2)
  {
    sf_close(in);
    return fail(inPath + ": only mono and stereo files are supported");
  }
  std::vector<double> interleaved(static_cast<size_t>(inInfo.frames) * static_cast<size_t>(channels));
  // The buffer is sized from the header, but the count actually read drives processing and
  // writing, so a file that ends early gives a shorter output without padding.
  const sf_count_t frames = sf_readf_double(in, interleaved.data(), inInfo.frames);
  sf_close(in);

  qvhost::Module module(bundle.empty() ? defaultSo() : soInBundle(bundle));
  if (!module.ok())
    return fail(module.error());
  // Declared after module and so destroyed before it: the plug-in's code must still be loaded
  // while the instance is torn down.
  qvhost::Plugin plug(module);
  if (!plug.ok())
    return fail(plug.error());

  // The state goes in before the Name=Value arguments, so they override single values of a loaded
  // state.
  if (!loadState.empty())
  {
    std::vector<uint8_t> state;
    if (!readFile(loadState, state))
      return fail("cannot read " + loadState);
    if (plug.setState(state) != Steinberg::kResultOk)
      return fail(loadState + ": not a QUILLOVAR state (84 bytes of valid values)");
  }
  for (size_t i = 2; i < positional.size(); ++i)
  {
    const std::string& arg = positional[i];
    // Splits at the first equals sign, so the value text may contain more of them.
    const size_t eq = arg.find('=');
    if (eq == std::string::npos)
      return fail("expected Name=Value, got " + arg);
    const std::string name = arg.substr(0, eq), text = arg.substr(eq + 1);
    const long id = findParam(plug, name);
    if (id < 0)
      return fail("no parameter named " + name);
    double normalized = 0.0;
    if (plug.paramFromText(static_cast<Steinberg::Vst::ParamID>(id), text, normalized) != Steinberg::kResultOk)
      return fail("\"" + text + "\" is no value for " + name);
    plug.setParamNormalized(static_cast<Steinberg::Vst::ParamID>(id), normalized);
    // Prints the plug-in's own text for the parsed value, which shows how it understood the input.
    std::printf("%s = %s\n", name.c_str(), plug.paramText(static_cast<Steinberg::Vst::ParamID>(id), normalized).c_str());
  }

  // block is the largest size process will be given; only the last call may be shorter.
  if (!plug.setup(static_cast<double>(inInfo.samplerate), block, bits, channels))
    return fail("the plug-in refused the set-up");
  std::vector<double> outInterleaved(interleaved.size());
  const size_t nc = static_cast<size_t>(channels);
  qvhost::Buffers blockIn(nc), blockOut;
  for (sf_count_t pos = 0; pos < frames; pos += block)
  {
    // With 1300 frames and a block of 512 the calls get 512, 512 and 276 frames.
    const int n = static_cast<int>(std::min<sf_count_t>(block, frames - pos));
    const size_t first = static_cast<size_t>(pos), nn = static_cast<size_t>(n);
    for (size_t c = 0; c < nc; ++c)
    {
      blockIn[c].resize(nn);
      // Frames are interleaved: in stereo, frame 3 of channel 1 sits at 3 * 2 + 1 = 7.
      for (size_t i = 0; i < nn; ++i)
        blockIn[c][i] = interleaved[(first + i) * nc + c];
    }
    // blockOut starts empty, so process has to leave nc channels of at least n samples in it; the
    // loop below reads them unchecked.
    plug.process(blockIn, blockOut, n);
    for (size_t c = 0; c < nc; ++c)
      for (size_t i = 0; i < nn; ++i)
        outInterleaved[(first + i) * nc + c] = blockOut[c][i];
  }
  plug.stop();

  // Copying the input's description gives the output the same rate, channel count and sample
  // format.
  SF_INFO outInfo = inInfo;
  SNDFILE* out = sf_open(outPath.c_str(), SFM_WRITE, &outInfo);
  if (!out)
    return fail(outPath + ": " + sf_strerror(nullptr));
  sf_command(out, SFC_SET_CLIPPING, nullptr, SF_TRUE); // integer formats clip instead of wrapping
  sf_writef_double(out, outInterleaved.data(), frames);
  sf_close(out);

  // Saved last, so it holds the state after processing; if this fails, the WAV file has already
  // been written.
  if (!saveState.empty() && !writeFile(saveState, plug.getState()))
    return fail("cannot write " + saveState);
  return 0;
}
