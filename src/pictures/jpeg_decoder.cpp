#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "pictures/format_decoders.h"
#include "pictures/picture_error.h"
#include "pictures/stream_input.h"

namespace harvelo::pictures {
namespace {

constexpr std::size_t kInputBufferSize = 64 * 1024;
// Real photographs have a handful of scans; crafted progressive files with thousands of scans only
// burn time.
constexpr int kMaxScans = 500;
constexpr long kMaxDecoderMemory = 1024L * 1024 * 1024;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

struct SourceManager {
  jpeg_source_mgr pub;
  std::istream* stream;
  JOCTET* buffer;
};

[[noreturn]] void onError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr cinfo, int level) {
  if (level < 0) ++cinfo->err->num_warnings;  // damaged but readable data: decode what is there
}

void onOutputMessage(j_common_ptr) {}

[[noreturn]] void failWith(j_common_ptr cinfo, const char* message) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::snprintf(err->message, sizeof err->message, "%s", message);
  std::longjmp(err->jump, 1);
}

void onProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
    failWith(cinfo, "JPEG picture has more scans than any real picture");
}

void initSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
  const std::size_t n = readFromStream(*src->stream, src->buffer, kInputBufferSize);
  if (n == 0) ERREXIT(cinfo, JERR_INPUT_EOF);
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = n;
  return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count) {
  auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
  if (count <= 0) return;
  auto remaining = static_cast<std::size_t>(count);
  while (remaining > src->pub.bytes_in_buffer) {
    remaining -= src->pub.bytes_in_buffer;
    fillInputBuffer(cinfo);
  }
  src->pub.next_input_byte += remaining;
  src->pub.bytes_in_buffer -= remaining;
}

void termSource(j_decompress_ptr) {}

struct JpegState {
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  SourceManager src{};
  jpeg_progress_mgr progress{};
  std::vector<JOCTET> inputBuffer = std::vector<JOCTET>(kInputBufferSize);
  bool created = false;
  bool adobeCmyk = false;
};

// Each guarded step runs libjpeg under its own setjmp; nothing with a destructor lives in these
// frames, so the error handler's longjmp skips no C++ clean-up.
bool createGuarded(JpegState& s) {
  if (setjmp(s.err.jump)) return false;
  jpeg_create_decompress(&s.cinfo);
  s.created = true;
  return true;
}

bool readHeaderGuarded(JpegState& s) {
  if (setjmp(s.err.jump)) return false;
  jpeg_read_header(&s.cinfo, TRUE);
  return true;
}

bool startGuarded(JpegState& s) {
  if (setjmp(s.err.jump)) return false;
  jpeg_start_decompress(&s.cinfo);
  return true;
}

bool readRowGuarded(JpegState& s, JSAMPROW row) {
  if (setjmp(s.err.jump)) return false;
  JSAMPROW rows[1] = {row};
  if (jpeg_read_scanlines(&s.cinfo, rows, 1) == 1) return true;
  std::snprintf(s.err.message, sizeof s.err.message, "no row delivered");
  return false;
}

class JpegDecoder : public PictureDecoder {
 public:
  explicit JpegDecoder(std::istream& source);
  ~JpegDecoder() override {
    if (s_.created) jpeg_destroy_decompress(&s_.cinfo);
  }
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  PictureSize readHeader() override;
  void allowReduction(int minWidth, int minHeight) override;
  void decode(PictureRowSink& sink) override;

 private:
  JpegState s_;
};

JpegDecoder::JpegDecoder(std::istream& source) {
  JpegState& s = s_;
  s.cinfo.err = jpeg_std_error(&s.err.pub);
  s.err.pub.error_exit = onError;
  s.err.pub.emit_message = onMessage;
  s.err.pub.output_message = onOutputMessage;
  if (!createGuarded(s)) throw PictureError(std::string("JPEG decoder cannot start: ") + s.err.message);
  s.cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
  s.src.pub.init_source = initSource;
  s.src.pub.fill_input_buffer = fillInputBuffer;
  s.src.pub.skip_input_data = skipInputData;
  s.src.pub.resync_to_restart = jpeg_resync_to_restart;
  s.src.pub.term_source = termSource;
  s.src.stream = &source;
  s.src.buffer = s.inputBuffer.data();
  s.cinfo.src = &s.src.pub;
  s.progress.progress_monitor = onProgress;
  s.cinfo.progress = &s.progress;
}

PictureSize JpegDecoder::readHeader() {
  JpegState& s = s_;
  if (!readHeaderGuarded(s)) throw PictureError(std::string("JPEG picture cannot be read: ") + s.err.message);
  switch (s.cinfo.jpeg_color_space) {
    case JCS_CMYK:
    case JCS_YCCK:
      s.cinfo.out_color_space = JCS_CMYK;
      s.adobeCmyk = s.cinfo.saw_Adobe_marker;
      break;
    default:
      s.cinfo.out_color_space = JCS_RGB;
      break;
  }
  return {s.cinfo.image_width, s.cinfo.image_height};
}

void JpegDecoder::allowReduction(int minWidth, int minHeight) {
  JpegState& s = s_;
  const auto fits = [&](unsigned num) {
    const auto scaled = [num](unsigned long size) { return (size * num + 7) / 8; };
    return scaled(s.cinfo.image_width) >= static_cast<unsigned long>(minWidth) &&
           scaled(s.cinfo.image_height) >= static_cast<unsigned long>(minHeight);
  };
  for (unsigned num = 1; num < 8; ++num) {
    if (fits(num)) {
      s.cinfo.scale_num = num;
      s.cinfo.scale_denom = 8;
      return;
    }
  }
}

void JpegDecoder::decode(PictureRowSink& sink) {
  JpegState& s = s_;
  if (!startGuarded(s)) throw PictureError(std::string("JPEG picture cannot be decoded: ") + s.err.message);
  const int width = static_cast<int>(s.cinfo.output_width);
  const int height = static_cast<int>(s.cinfo.output_height);
  const int components = s.cinfo.output_components;
  std::vector<JSAMPLE> samples(static_cast<std::size_t>(width) * components);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3);
  sink.begin(width, height);
  for (int y = 0; y < height; ++y) {
    if (!readRowGuarded(s, samples.data()))
      throw PictureError(std::string("JPEG picture is damaged: ") + s.err.message);
    if (components == 3) {
      sink.row(y, samples.data());
      continue;
    }
    // CMYK: Adobe writers store the inks inverted (255 = no ink).
    for (int x = 0; x < width; ++x) {
      const JSAMPLE* p = &samples[static_cast<std::size_t>(x) * 4];
      for (int c = 0; c < 3; ++c) {
        const unsigned ink = s.adobeCmyk ? p[c] : 255u - p[c];
        const unsigned black = s.adobeCmyk ? p[3] : 255u - p[3];
        rgb[static_cast<std::size_t>(x) * 3 + c] = static_cast<std::uint8_t>((ink * black + 127) / 255);
      }
    }
    sink.row(y, rgb.data());
  }
}

}  // namespace

std::unique_ptr<PictureDecoder> makeJpegDecoder(std::istream& source) { return std::make_unique<JpegDecoder>(source); }

}  // namespace harvelo::pictures
