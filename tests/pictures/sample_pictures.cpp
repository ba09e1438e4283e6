#include "sample_pictures.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

#include <gif_lib.h>
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

namespace harvelo::pictures::samples {

RgbaImage::RgbaImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0xFF) {}

void RgbaImage::set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
  p[0] = r;
  p[1] = g;
  p[2] = b;
  p[3] = a;
}

IndexedImage::IndexedImage(int w, int h, std::vector<Rgb> colours)
    : width(w), height(h), indices(static_cast<std::size_t>(w) * h, 0), palette(std::move(colours)) {}

RgbImage IndexedImage::toRgb() const {
  RgbImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.set(x, y, palette[indices[static_cast<std::size_t>(y) * width + x]]);
  return image;
}

RgbaImage opaque(const RgbImage& image) {
  RgbaImage out(image.width, image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const Rgb c = image.at(x, y);
      out.set(x, y, c.red, c.green, c.blue, 0xFF);
    }
  return out;
}

// ---- PNG -----------------------------------------------------------------------------------------

namespace {

struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string out;
  PngWriter() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    info = png_create_info_struct(png);
    png_set_write_fn(png, this, [](png_structp p, png_bytep data, png_size_t n) {
      static_cast<PngWriter*>(png_get_io_ptr(p))->out.append(reinterpret_cast<char*>(data), n);
    }, nullptr);
  }
  ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

// No C++ object lives in this frame, so libpng's longjmp on failure skips no destructor.
bool writeRowsGuarded(PngWriter& w, png_bytepp rows) {
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_write_info(w.png, w.info);
  png_write_image(w.png, rows);
  png_write_end(w.png, nullptr);
  return true;
}

bool setHeaderGuarded(PngWriter& w, int width, int height, int depth, int colourType, bool interlaced) {
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_set_IHDR(w.png, w.info, width, height, depth, colourType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  return true;
}

std::string finishPng(PngWriter& w, std::vector<std::uint8_t>& data, std::size_t rowBytes, int height) {
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rows[y] = data.data() + rowBytes * y;
  if (!writeRowsGuarded(w, rows.data())) throw std::runtime_error("PNG sample cannot be written");
  return std::move(w.out);
}

}  // namespace

std::string writePng(const RgbaImage& image, PngOptions options) {
  PngWriter w;
  const int channels = (options.grey ? 1 : 3) + (options.alpha ? 1 : 0);
  const int colourType = options.grey ? (options.alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                                      : (options.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
  const int bytesPerSample = options.sixteenBit ? 2 : 1;
  if (!setHeaderGuarded(w, image.width, image.height, options.sixteenBit ? 16 : 8, colourType, options.interlaced))
    throw std::runtime_error("PNG sample header rejected");
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * channels * bytesPerSample;
  std::vector<std::uint8_t> data(rowBytes * image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
      std::uint8_t samples[4];
      int n = 0;
      if (options.grey) {
        samples[n++] = p[0];
      } else {
        samples[n++] = p[0];
        samples[n++] = p[1];
        samples[n++] = p[2];
      }
      if (options.alpha) samples[n++] = p[3];
      std::uint8_t* out = &data[rowBytes * y + static_cast<std::size_t>(x) * channels * bytesPerSample];
      for (int i = 0; i < n; ++i) {
        if (options.sixteenBit) {
          out[2 * i] = samples[i];
          out[2 * i + 1] = samples[i];  // v * 257: exact 16-bit form of an 8-bit value
        } else {
          out[i] = samples[i];
        }
      }
    }
  return finishPng(w, data, rowBytes, image.height);
}

std::string writePalettePng(const IndexedImage& image, int bitDepth, const std::vector<std::uint8_t>& alphas) {
  PngWriter w;
  if (!setHeaderGuarded(w, image.width, image.height, bitDepth, PNG_COLOR_TYPE_PALETTE, false))
    throw std::runtime_error("PNG sample header rejected");
  std::vector<png_color> palette;
  for (const Rgb& c : image.palette) palette.push_back({c.red, c.green, c.blue});
  png_set_PLTE(w.png, w.info, palette.data(), static_cast<int>(palette.size()));
  if (!alphas.empty())
    png_set_tRNS(w.png, w.info, const_cast<png_bytep>(alphas.data()), static_cast<int>(alphas.size()), nullptr);
  const std::size_t rowBytes = (static_cast<std::size_t>(image.width) * bitDepth + 7) / 8;
  std::vector<std::uint8_t> data(rowBytes * image.height, 0);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const unsigned index = image.indices[static_cast<std::size_t>(y) * image.width + x];
      const std::size_t bit = static_cast<std::size_t>(x) * bitDepth;
      data[rowBytes * y + bit / 8] |= static_cast<std::uint8_t>(index << (8 - bitDepth - bit % 8));
    }
  return finishPng(w, data, rowBytes, image.height);
}

// ---- JPEG ----------------------------------------------------------------------------------------

namespace {

struct JpegError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void jpegFail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }

struct JpegWriter {
  jpeg_compress_struct cinfo{};
  JpegError err{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  JpegWriter() {
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegFail;
    jpeg_create_compress(&cinfo);
  }
  ~JpegWriter() {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
  }
};

bool compressGuarded(JpegWriter& w, const std::uint8_t* samples, int width, int height, JpegOptions o) {
  if (setjmp(w.err.jump)) return false;
  jpeg_mem_dest(&w.cinfo, &w.buffer, &w.size);
  w.cinfo.image_width = width;
  w.cinfo.image_height = height;
  w.cinfo.input_components = o.grey ? 1 : o.adobeCmyk ? 4 : 3;
  w.cinfo.in_color_space = o.grey ? JCS_GRAYSCALE : o.adobeCmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&w.cinfo);
  jpeg_set_quality(&w.cinfo, o.quality, TRUE);
  if (o.progressive) jpeg_simple_progression(&w.cinfo);
  jpeg_start_compress(&w.cinfo, TRUE);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * w.cinfo.input_components;
  while (w.cinfo.next_scanline < w.cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples + rowBytes * w.cinfo.next_scanline);
    jpeg_write_scanlines(&w.cinfo, &row, 1);
  }
  jpeg_finish_compress(&w.cinfo);
  return true;
}

struct JpegReader {
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  JpegReader() {
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegFail;
    jpeg_create_decompress(&cinfo);
  }
  ~JpegReader() { jpeg_destroy_decompress(&cinfo); }
};

bool headerGuarded(JpegReader& r, const std::string& data) {
  if (setjmp(r.err.jump)) return false;
  jpeg_mem_src(&r.cinfo, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  jpeg_read_header(&r.cinfo, TRUE);
  return true;
}

bool decompressGuarded(JpegReader& r, RgbImage& image) {
  if (setjmp(r.err.jump)) return false;
  r.cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&r.cinfo);
  while (r.cinfo.output_scanline < r.cinfo.output_height) {
    JSAMPROW row = image.row(static_cast<int>(r.cinfo.output_scanline));
    jpeg_read_scanlines(&r.cinfo, &row, 1);
  }
  jpeg_finish_decompress(&r.cinfo);
  return true;
}

}  // namespace

std::string writeJpeg(const RgbImage& image, JpegOptions options) {
  std::vector<std::uint8_t> samples;
  if (options.grey) {
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) samples.push_back(image.pixels[i]);
  } else if (options.adobeCmyk) {
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) {
      // No black ink; cyan, magenta, yellow as the complements, all stored inverted.
      samples.push_back(image.pixels[i]);
      samples.push_back(image.pixels[i + 1]);
      samples.push_back(image.pixels[i + 2]);
      samples.push_back(255);
    }
  } else {
    samples = image.pixels;
  }
  JpegWriter w;
  if (!compressGuarded(w, samples.data(), image.width, image.height, options))
    throw std::runtime_error("JPEG sample cannot be written");
  return std::string(reinterpret_cast<char*>(w.buffer), w.size);
}

RgbImage readJpeg(const std::string& data) {
  JpegReader r;
  if (!headerGuarded(r, data)) throw std::runtime_error("not a readable JPEG");
  RgbImage image(static_cast<int>(r.cinfo.image_width), static_cast<int>(r.cinfo.image_height));
  if (!decompressGuarded(r, image)) throw std::runtime_error("JPEG cannot be decoded");
  return image;
}

std::vector<unsigned> jpegLuminanceTable(const std::string& data) {
  JpegReader r;
  if (!headerGuarded(r, data) || !r.cinfo.quant_tbl_ptrs[0]) throw std::runtime_error("not a readable JPEG");
  std::vector<unsigned> table(64);
  for (int i = 0; i < 64; ++i) table[i] = r.cinfo.quant_tbl_ptrs[0]->quantval[i];
  return table;
}

// ---- GIF -----------------------------------------------------------------------------------------

std::string writeGif(const IndexedImage& image, GifOptions options) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, [](GifFileType* g, const GifByteType* data, int n) {
    static_cast<std::string*>(g->UserData)->append(reinterpret_cast<const char*>(data), n);
    return n;
  }, &error);
  if (!gif) throw std::runtime_error("GIF writer cannot start");
  int size = 2;
  while (size < static_cast<int>(image.palette.size())) size *= 2;
  std::vector<GifColorType> colours(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < image.palette.size(); ++i)
    colours[i] = {image.palette[i].red, image.palette[i].green, image.palette[i].blue};
  ColorMapObject* map = GifMakeMapObject(size, colours.data());
  const int screenWidth = options.screenWidth ? options.screenWidth : image.width;
  const int screenHeight = options.screenHeight ? options.screenHeight : image.height;
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, options.localPalette ? nullptr : map) == GIF_OK;
  if (ok && options.transparentIndex >= 0) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.TransparentColor = options.transparentIndex;
    GifByteType block[4];
    const std::size_t n = EGifGCBToExtension(&control, block);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), block) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, options.left, options.top, image.width, image.height, options.interlaced,
                              options.localPalette ? map : nullptr) == GIF_OK;
  std::vector<int> order;
  if (options.interlaced) {
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = start[pass]; y < image.height; y += step[pass]) order.push_back(y);
  } else {
    for (int y = 0; y < image.height; ++y) order.push_back(y);
  }
  for (int y : order) {
    if (!ok) break;
    auto* row = const_cast<GifPixelType*>(&image.indices[static_cast<std::size_t>(y) * image.width]);
    ok = EGifPutLine(gif, row, image.width) == GIF_OK;
  }
  GifFreeMapObject(map);
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (!ok) throw std::runtime_error("GIF sample cannot be written");
  return out;
}

// ---- BMP -----------------------------------------------------------------------------------------

namespace {

void put16(std::string& s, unsigned v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

int bitsOf(BmpLayout layout) {
  switch (layout) {
    case BmpLayout::Palette1: return 1;
    case BmpLayout::Palette4: case BmpLayout::Rle4: return 4;
    case BmpLayout::Palette8: case BmpLayout::Rle8: return 8;
    case BmpLayout::Rgb555: case BmpLayout::Rgb565BitFields: return 16;
    case BmpLayout::Bgrx32: return 32;
    default: return 24;
  }
}

// Rows bottom-up (or top-down) of the encoded pixel data, padded to 4 bytes, or the RLE stream.
std::string pixelData(const RgbImage* rgb, const IndexedImage* indexed, BmpOptions o, int width, int height) {
  std::string data;
  const int bits = bitsOf(o.layout);
  if (o.layout == BmpLayout::Rle8 || o.layout == BmpLayout::Rle4) {
    const bool four = o.layout == BmpLayout::Rle4;
    for (int row = 0; row < height; ++row) {
      const int y = height - 1 - row;
      int x = 0;
      while (x < width) {  // encoded runs of equal pixels (pairs for RLE4)
        const std::uint8_t first = indexed->indices[static_cast<std::size_t>(y) * width + x];
        int run = 1;
        while (x + run < width && run < 254 &&
               indexed->indices[static_cast<std::size_t>(y) * width + x + run] == first)
          ++run;
        data.push_back(static_cast<char>(run));
        data.push_back(static_cast<char>(four ? (first << 4) | first : first));
        x += run;
      }
      data.push_back(0);
      data.push_back(row == height - 1 ? 1 : 0);
    }
    return data;
  }
  const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  for (int row = 0; row < height; ++row) {
    const int y = o.topDown ? row : height - 1 - row;
    std::string line(stride, '\0');
    for (int x = 0; x < width; ++x) {
      if (bits <= 8) {
        const unsigned index = indexed->indices[static_cast<std::size_t>(y) * width + x];
        const std::size_t bit = static_cast<std::size_t>(x) * bits;
        line[bit / 8] = static_cast<char>(line[bit / 8] | (index << (8 - bits - bit % 8)));
        continue;
      }
      const Rgb c = rgb->at(x, y);
      if (bits == 24) {
        line[3 * x] = static_cast<char>(c.blue);
        line[3 * x + 1] = static_cast<char>(c.green);
        line[3 * x + 2] = static_cast<char>(c.red);
      } else if (bits == 32) {
        line[4 * x] = static_cast<char>(c.blue);
        line[4 * x + 1] = static_cast<char>(c.green);
        line[4 * x + 2] = static_cast<char>(c.red);
        line[4 * x + 3] = 0;  // unused byte, often 0: must not read as transparent
      } else {
        const unsigned v = o.layout == BmpLayout::Rgb555
                               ? ((c.red >> 3) << 10) | ((c.green >> 3) << 5) | (c.blue >> 3)
                               : ((c.red >> 3) << 11) | ((c.green >> 2) << 5) | (c.blue >> 3);
        line[2 * x] = static_cast<char>(v & 0xFF);
        line[2 * x + 1] = static_cast<char>(v >> 8);
      }
    }
    data += line;
  }
  return data;
}

std::string assembleBmp(const RgbImage* rgb, const IndexedImage* indexed, BmpOptions o) {
  const int width = rgb ? rgb->width : indexed->width;
  const int height = rgb ? rgb->height : indexed->height;
  const int bits = bitsOf(o.layout);
  const bool core = o.layout == BmpLayout::Core24;
  std::string header;
  std::string masks;
  std::uint32_t compression = 0;
  if (o.layout == BmpLayout::Rle8) compression = 1;
  if (o.layout == BmpLayout::Rle4) compression = 2;
  if (o.layout == BmpLayout::Rgb565BitFields) {
    compression = 3;
    put32(masks, 0xF800);
    put32(masks, 0x07E0);
    put32(masks, 0x001F);
  }
  std::string palette;
  if (bits <= 8) {
    for (std::size_t i = 0; i < (1u << bits); ++i) {
      const Rgb c = i < indexed->palette.size() ? indexed->palette[i] : Rgb{};
      palette.push_back(static_cast<char>(c.blue));
      palette.push_back(static_cast<char>(c.green));
      palette.push_back(static_cast<char>(c.red));
      palette.push_back(0);
    }
  }
  if (core) {
    put32(header, 12);
    put16(header, width);
    put16(header, height);
    put16(header, 1);
    put16(header, 24);
  } else {
    put32(header, 40);
    put32(header, width);
    put32(header, o.topDown ? static_cast<std::uint32_t>(-height) : height);
    put16(header, 1);
    put16(header, bits);
    put32(header, compression);
    put32(header, 0);
    put32(header, 2835);
    put32(header, 2835);
    put32(header, 0);
    put32(header, 0);
  }
  const std::string data = pixelData(rgb, indexed, o, width, height);
  const std::uint32_t offset = static_cast<std::uint32_t>(14 + header.size() + masks.size() + palette.size());
  std::string file = "BM";
  put32(file, offset + static_cast<std::uint32_t>(data.size()));
  put32(file, 0);
  put32(file, offset);
  return file + header + masks + palette + data;
}

}  // namespace

std::string writeBmp(const RgbImage& image, BmpOptions options) { return assembleBmp(&image, nullptr, options); }
std::string writeBmp(const IndexedImage& image, BmpOptions options) { return assembleBmp(nullptr, &image, options); }

// ---- content -------------------------------------------------------------------------------------

RgbImage photoLike(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double cx = unit(random) * width, cy = unit(random) * height, radius = (0.2 + 0.3 * unit(random)) * height;
  const double phase = unit(random) * 6.28;
  std::uniform_int_distribution<int> noise(-6, 6);
  RgbImage image(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = image.row(y);
    for (int x = 0; x < width; ++x) {
      const double fx = static_cast<double>(x) / width, fy = static_cast<double>(y) / height;
      double r = 90 + 80 * std::sin(6.0 * fx + phase), g = 110 + 70 * fy, b = 140 + 60 * std::cos(5.0 * fy + fx);
      const double dx = x - cx, dy = y - cy;
      if (dx * dx + dy * dy < radius * radius) {  // a disc with a sharp rim, like a face on a wall
        r = 220 - 40 * fy;
        g = 170 - 30 * fx;
        b = 130;
      }
      const int n = noise(random);
      row[3 * x] = static_cast<std::uint8_t>(std::clamp(r + n, 0.0, 255.0));
      row[3 * x + 1] = static_cast<std::uint8_t>(std::clamp(g + n, 0.0, 255.0));
      row[3 * x + 2] = static_cast<std::uint8_t>(std::clamp(b + n, 0.0, 255.0));
    }
  }
  return image;
}

}  // namespace harvelo::pictures::samples
