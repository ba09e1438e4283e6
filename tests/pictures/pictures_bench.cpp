// Benchmark tool for the picture normaliser (driven by scripts/bench/pictures.sh).
//   harvelo_pictures_bench generate DIR COUNT [SEED]   writes COUNT pictures of 1-4 megapixels:
//                                                    40% JPEG, 30% PNG, 15% GIF, 15% BMP
//   harvelo_pictures_bench run DIR OUTDIR [--no-dct]   normalises every picture in DIR to OUTDIR
//                                                    (256 x 256 on white), one thread, and prints timings
//   harvelo_pictures_bench seeds DIR                  writes small pictures of every supported variant
//                                                    (the fuzzer's seeds in tests/fixtures/fuzz/fuzz_pictures)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pictures/picture_error.h"
#include "pictures/picture_normaliser.h"
#include "sample_pictures.h"

namespace fs = std::filesystem;
using namespace harvelo::pictures;

namespace {

// Maps a photo onto a 6 x 7 x 6 colour cube for GIF and 8-bit BMP.
samples::IndexedImage quantise(const RgbImage& image) {
  std::vector<Rgb> palette;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 7; ++g)
      for (int b = 0; b < 6; ++b)
        palette.push_back({static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 42), static_cast<std::uint8_t>(b * 51)});
  samples::IndexedImage indexed(image.width, image.height, palette);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const Rgb c = image.at(x, y);
      indexed.at(x, y) = static_cast<std::uint8_t>(((c.red + 25) / 51) * 42 + ((c.green + 21) / 42) * 6 + (c.blue + 25) / 51);
    }
  return indexed;
}

void writeFile(const fs::path& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

int generate(const fs::path& dir, int count, unsigned seed) {
  fs::create_directories(dir);
  std::atomic<int> next{0};
  const auto work = [&] {
    for (int i = next++; i < count; i = next++) {
      std::mt19937 random(seed + static_cast<unsigned>(i));
      const double megapixels = std::uniform_real_distribution<double>(1.0, 4.0)(random);
      static constexpr double kAspects[] = {4.0 / 3, 3.0 / 2, 16.0 / 9, 1.0, 3.0 / 4, 2.0 / 3};
      const double aspect = kAspects[random() % 6];
      const int height = static_cast<int>(std::sqrt(megapixels * 1e6 / aspect));
      const int width = static_cast<int>(height * aspect);
      const RgbImage image = samples::photoLike(width, height, seed * 7919 + static_cast<unsigned>(i));
      char name[32];
      const int kind = i % 20;  // 8 JPEG, 6 PNG, 3 GIF, 3 BMP of every 20
      if (kind < 8) {
        std::snprintf(name, sizeof name, "pic%04d.jpg", i);
        writeFile(dir / name, samples::writeJpeg(image, {85 + static_cast<int>(random() % 11), random() % 4 == 0, false, false}));
      } else if (kind < 14) {
        std::snprintf(name, sizeof name, "pic%04d.png", i);
        writeFile(dir / name, samples::writePng(samples::opaque(image), {false, false, false, false}));
      } else if (kind < 17) {
        std::snprintf(name, sizeof name, "pic%04d.gif", i);
        writeFile(dir / name, samples::writeGif(quantise(image)));
      } else {
        std::snprintf(name, sizeof name, "pic%04d.bmp", i);
        writeFile(dir / name, kind == 19 ? samples::writeBmp(quantise(image), {samples::BmpLayout::Palette8, false})
                                         : samples::writeBmp(image, {}));
      }
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t) threads.emplace_back(work);
  for (auto& t : threads) t.join();
  std::cout << "generated " << count << " pictures in " << dir << "\n";
  return 0;
}

int seeds(const fs::path& dir) {
  using namespace samples;
  fs::create_directories(dir);
  const RgbImage image = photoLike(19, 13, 5);
  const IndexedImage indexed = quantise(image);
  IndexedImage sixteen(19, 13, std::vector<Rgb>(indexed.palette.begin(), indexed.palette.begin() + 16));
  for (std::size_t i = 0; i < sixteen.indices.size(); ++i) sixteen.indices[i] = static_cast<std::uint8_t>(i % 16);
  RgbaImage rgba = opaque(image);
  for (int x = 0; x < 19; ++x) rgba.set(x, 0, 0, 0, 0, static_cast<std::uint8_t>(x * 13));
  const std::vector<std::pair<std::string, std::string>> files = {
      {"baseline.jpg", writeJpeg(image)},
      {"progressive.jpg", writeJpeg(image, {75, true, false, false})},
      {"grey.jpg", writeJpeg(image, {75, false, true, false})},
      {"cmyk.jpg", writeJpeg(image, {75, false, false, true})},
      {"rgb.png", writePng(rgba, {false, false, false, false})},
      {"rgba-interlaced.png", writePng(rgba, {true, true, false, false})},
      {"grey16.png", writePng(rgba, {false, true, true, true})},
      {"palette4.png", writePalettePng(sixteen, 4, {0, 128})},
      {"plain.gif", writeGif(indexed)},
      {"placed-interlaced.gif", writeGif(sixteen, {true, 3, true, 25, 20, 3, 4})},
      {"rgb24.bmp", writeBmp(image, {})},
      {"bgrx32-topdown.bmp", writeBmp(image, {BmpLayout::Bgrx32, true})},
      {"rgb565.bmp", writeBmp(image, {BmpLayout::Rgb565BitFields, false})},
      {"core24.bmp", writeBmp(image, {BmpLayout::Core24, false})},
      {"palette1.bmp", writeBmp(IndexedImage(19, 13, {{0, 0, 0}, {255, 255, 255}}), {BmpLayout::Palette1, false})},
      {"rle8.bmp", writeBmp(indexed, {BmpLayout::Rle8, false})},
      {"rle4.bmp", writeBmp(sixteen, {BmpLayout::Rle4, false})},
  };
  for (const auto& [name, data] : files) writeFile(dir / name, data);
  std::cout << "wrote " << files.size() << " seeds to " << dir << "\n";
  return 0;
}

int run(const fs::path& dir, const fs::path& outDir, bool dctScaling) {
  fs::create_directories(outDir);
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  PictureNormaliser normaliser;
  normaliser.setDctScaling(dctScaling);
  std::map<std::string, std::pair<int, double>> byFormat;
  double total = 0;
  int failures = 0;
  for (const fs::path& file : files) {
    const auto start = std::chrono::steady_clock::now();
    std::ifstream in(file, std::ios::binary);
    std::ofstream out(outDir / (file.stem().string() + ".jpg"), std::ios::binary);
    bool ok = false;
    try {
      ok = normaliser.resize(in, out, 256, 256, kWhiteBackColor, PictureKind::None);
    } catch (const PictureError& e) {
      std::cerr << file << ": " << e.what() << "\n";
    }
    out.close();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) ++failures;
    total += seconds;
    auto& slot = byFormat[file.extension().string()];
    ++slot.first;
    slot.second += seconds;
  }
  std::printf("harvelo: %zu pictures in %.2f s (%.1f ms each, %d failed)%s\n", files.size(), total,
              files.empty() ? 0.0 : 1000 * total / files.size(), failures, dctScaling ? "" : " without DCT scaling");
  for (const auto& [format, slot] : byFormat)
    std::printf("  %-5s %4d pictures, %.1f ms each\n", format.c_str(), slot.first, 1000 * slot.second / slot.first);
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 3 && args[0] == "generate")
      return generate(args[1], std::stoi(args[2]), args.size() > 3 ? static_cast<unsigned>(std::stoul(args[3])) : 1);
    if (args.size() >= 2 && args[0] == "seeds") return seeds(args[1]);
    if (args.size() >= 3 && args[0] == "run") return run(args[1], args[2], !(args.size() > 3 && args[3] == "--no-dct"));
    std::cerr << "usage: harvelo_pictures_bench generate DIR COUNT [SEED] | run DIR OUTDIR [--no-dct] | seeds DIR\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "harvelo_pictures_bench: " << e.what() << "\n";
    return 1;
  }
}
