// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/PngFile.h"

#include "common/Ascii.h"
#include "output/AtomicFile.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

bool IsPngPath(std::string_view path)
{
    return EndsWithFold(path, ".png");
}

// libpng reports its errors by longjmp to the setjmp of the call that
// failed. So that no C++ object is ever jumped over, the encoder's output
// goes to `pending` (the write callback cannot fail but for memory, which
// it records) and reaches the file only between libpng's calls; the error
// callback keeps the text and jumps.
struct PngStreamWriter::Impl {
    explicit Impl(const std::filesystem::path& path) : file(path) {}
    ~Impl()
    {
        if (png)
            png_destroy_write_struct(&png, &info);
    }

    static void OnWrite(png_structp p, png_bytep data, png_size_t size)
    {
        auto* self = static_cast<Impl*>(png_get_io_ptr(p));
        if (self->outOfMemory)
            return;
        try {
            self->pending.insert(self->pending.end(), data, data + size);
        } catch (const std::bad_alloc&) {
            self->outOfMemory = true;
        }
    }
    static void OnFlush(png_structp) {}
    static void OnError(png_structp p, png_const_charp text)
    {
        auto* self = static_cast<Impl*>(png_get_error_ptr(p));
        std::snprintf(self->message, sizeof self->message, "%s", text ? text : "");
        png_longjmp(p, 1);
    }
    static void OnWarning(png_structp, png_const_charp) {}

    // Runs one libpng step, then hands what it produced to the file.
    // `step` must own nothing that needs destroying: a longjmp may leave it.
    template <class Step> void Run(const Step& step)
    {
        if (failed)
            throw std::logic_error("the PNG encoder failed before");
        if (setjmp(png_jmpbuf(png))) {
            failed = true;
            throw std::runtime_error(std::string("PNG encoder: ") + message);
        }
        step();
        if (outOfMemory) {
            failed = true;
            throw std::bad_alloc();
        }
        file.Write(pending.data(), pending.size());
        pending.clear();
    }

    AtomicFileWriter file;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<std::uint8_t> pending;  // encoder output not yet in the file
    std::vector<png_byte> row;          // one row as red, green, blue bytes
    std::int32_t width = 0;
    std::int32_t rowsLeft = 0;
    bool outOfMemory = false;
    bool failed = false;
    char message[200] = {};
};

PngStreamWriter::PngStreamWriter(const std::filesystem::path& path, std::int32_t width,
                                 std::int32_t height, std::int32_t dotsPerMeterX,
                                 std::int32_t dotsPerMeterY)
{
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("picture size out of range");
    m_impl = std::make_unique<Impl>(path);
    Impl& impl = *m_impl;
    impl.png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &impl, &Impl::OnError, &Impl::OnWarning);
    if (!impl.png)
        throw std::bad_alloc();
    impl.info = png_create_info_struct(impl.png);
    if (!impl.info)
        throw std::bad_alloc();
    impl.width = width;
    impl.rowsLeft = height;
    impl.row.resize((std::size_t)width * 3);
    png_set_write_fn(impl.png, &impl, &Impl::OnWrite, &Impl::OnFlush);
    impl.Run([&] {
        png_set_IHDR(impl.png, impl.info, (png_uint_32)width, (png_uint_32)height, 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        if (dotsPerMeterX > 0 && dotsPerMeterY > 0)
            png_set_pHYs(impl.png, impl.info, (png_uint_32)dotsPerMeterX,
                         (png_uint_32)dotsPerMeterY, PNG_RESOLUTION_METER);
        // Each row against the one above: as small as libpng's adaptive
        // choice for these pictures, in half the time.
        png_set_filter(impl.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
        png_write_info(impl.png, impl.info);
    });
}

PngStreamWriter::~PngStreamWriter() = default;

void PngStreamWriter::WriteRow(const std::uint32_t* argb)
{
    Impl& impl = *m_impl;
    if (impl.rowsLeft <= 0)
        throw std::logic_error("more rows than the picture has");
    png_byte* out = impl.row.data();
    for (std::int32_t x = 0; x < impl.width; ++x) {
        const std::uint32_t p = argb[x];
        *out++ = (png_byte)(p >> 16);
        *out++ = (png_byte)(p >> 8);
        *out++ = (png_byte)p;
    }
    impl.Run([&] { png_write_row(impl.png, impl.row.data()); });
    --impl.rowsLeft;
}

void PngStreamWriter::Commit()
{
    Impl& impl = *m_impl;
    if (impl.rowsLeft != 0)
        throw std::logic_error("rows missing from the picture");
    impl.Run([&] { png_write_end(impl.png, nullptr); });
    impl.file.Commit();
}
