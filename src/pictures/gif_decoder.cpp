#include <algorithm>
#include <string>
#include <vector>

#include <gif_lib.h>

#include "pictures/format_decoders.h"
#include "pictures/picture_error.h"
#include "pictures/picture_limits.h"
#include "pictures/stream_input.h"

namespace harvelo::pictures {

namespace {

struct GifState {
  GifFileType* gif = nullptr;
  std::istream* stream = nullptr;
  Rgb background;
  int transparentIndex = NO_TRANSPARENT_COLOR;
  int screenWidth = 0;
  int screenHeight = 0;
};

int onRead(GifFileType* gif, GifByteType* out, int count) {
  auto* s = static_cast<GifState*>(gif->UserData);
  return count <= 0 ? 0 : static_cast<int>(readFromStream(*s->stream, out, static_cast<std::size_t>(count)));
}

[[noreturn]] void fail(const std::string& what, int code) {
  const char* reason = GifErrorString(code);
  throw PictureError("GIF picture " + what + ": " + (reason ? reason : "unknown error"));
}

class GifDecoder : public PictureDecoder {
 public:
  GifDecoder(std::istream& source, Rgb background) {
    s_.stream = &source;
    s_.background = background;
    int error = 0;
    s_.gif = DGifOpen(&s_, onRead, &error);
    if (!s_.gif) fail("cannot be read", error);
  }
  ~GifDecoder() override {
    int error = 0;
    DGifCloseFile(s_.gif, &error);
  }
  GifDecoder(const GifDecoder&) = delete;
  GifDecoder& operator=(const GifDecoder&) = delete;

  PictureSize readHeader() override;
  void decode(PictureRowSink& sink) override;

 private:
  GifState s_;
};

PictureSize GifDecoder::readHeader() {
  GifState& s = s_;
  GifFileType* gif = s.gif;
  // Walk the records up to the first image, keeping the transparent colour of its control block.
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) fail("is damaged", gif->Error);
    if (record == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) fail("is damaged", gif->Error);
      break;
    }
    if (record == TERMINATE_RECORD_TYPE) throw PictureError("GIF picture holds no image");
    if (record != EXTENSION_RECORD_TYPE) fail("is damaged", D_GIF_ERR_WRONG_RECORD);
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) fail("is damaged", gif->Error);
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
      GraphicsControlBlock control{};
      if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) s.transparentIndex = control.TransparentColor;
    }
    while (block) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) fail("is damaged", gif->Error);
    }
  }
  const GifImageDesc& image = gif->Image;
  if (static_cast<long long>(image.Width) * image.Height > kMaxPicturePixels)
    throw PictureError("GIF picture holds an image of " + std::to_string(image.Width) + " x " +
                       std::to_string(image.Height) + " pixels, more than allowed");
  s.screenWidth = gif->SWidth > 0 ? gif->SWidth : image.Left + image.Width;
  s.screenHeight = gif->SHeight > 0 ? gif->SHeight : image.Top + image.Height;
  return {s.screenWidth, s.screenHeight};
}

void GifDecoder::decode(PictureRowSink& sink) {
  GifState& s = s_;
  GifFileType* gif = s.gif;
  const GifImageDesc& image = gif->Image;
  const ColorMapObject* palette = image.ColorMap ? image.ColorMap : gif->SColorMap;
  if (!palette || !palette->Colors) throw PictureError("GIF picture has no colour table");
  sink.begin(s.screenWidth, s.screenHeight);
  if (image.Width <= 0 || image.Height <= 0) return;

  std::vector<GifPixelType> indices(static_cast<std::size_t>(image.Width));
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(s.screenWidth) * 3);
  const int firstX = std::max(image.Left, 0);
  const int endX = std::min(image.Left + image.Width, s.screenWidth);
  const auto deliver = [&](int frameRow) {
    if (DGifGetLine(gif, indices.data(), image.Width) == GIF_ERROR) fail("is damaged", gif->Error);
    const int y = image.Top + frameRow;
    if (y < 0 || y >= s.screenHeight) return;
    fillRgbRow(rgb.data(), s.screenWidth, s.background);
    for (int x = firstX; x < endX; ++x) {
      const int index = indices[static_cast<std::size_t>(x - image.Left)];
      if (index == s.transparentIndex) continue;
      const GifColorType colour = index < palette->ColorCount ? palette->Colors[index] : GifColorType{0, 0, 0};
      std::uint8_t* p = &rgb[static_cast<std::size_t>(x) * 3];
      p[0] = colour.Red;
      p[1] = colour.Green;
      p[2] = colour.Blue;
    }
    sink.row(y, rgb.data());
  };
  if (image.Interlace) {
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int row = kStart[pass]; row < image.Height; row += kStep[pass]) deliver(row);
  } else {
    for (int row = 0; row < image.Height; ++row) deliver(row);
  }
}

}  // namespace

std::unique_ptr<PictureDecoder> makeGifDecoder(std::istream& source, Rgb background) {
  return std::make_unique<GifDecoder>(source, background);
}

}  // namespace harvelo::pictures
