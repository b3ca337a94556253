/* kvscale_jpeg over libjpeg-turbo, writing into the caller's buffer. */
#include "diravuzova.h"

#include <setjmp.h>
#include <stddef.h>
#include <stdio.h>

#include <jpeglib.h>

/* Compresses one 32-bit picture to JPEG straight into the caller's memory. Both structs put
   libjpeg's own manager first, so a pointer to it can be cast back to the whole. A failure inside
   the library, a full buffer included, leaves through onError to the setjmp in kvscale_jpeg, which
   frees the compressor and returns 0. */
typedef struct {
    struct jpeg_error_mgr base;
    jmp_buf escape;
} ErrorManager;

typedef struct {
    struct jpeg_destination_mgr base;
    size_t capacity;
} Destination;

static void onError(j_common_ptr info)
{
    ErrorManager *errors = (ErrorManager *)info->err;
    /* libjpeg requires error_exit not to return; its default handler would end the process. */
    longjmp(errors->escape, 1);
}

static void onMessage(j_common_ptr info)
{
    (void)info; /* warnings are not fatal and not the caller's to see */
}

static void initDestination(j_compress_ptr info)
{
    (void)info;
}

/* The caller's buffer is full: the picture does not fit. */
static boolean emptyOutput(j_compress_ptr info)
{
    info->err->error_exit((j_common_ptr)info);
    return FALSE;
}

static void termDestination(j_compress_ptr info)
{
    (void)info;
}

uint32_t kvscale_jpeg(const void *px32, void *out, int width, int height, int layout, int quality)
{
    if (!px32 || !out || width <= 0 || height <= 0 || layout != KVSCALE_BGRX32)
        return 0;
    if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        return 0;
    if (quality < 1)
        quality = 1;
    if (quality > 100)
        quality = 100;

    struct jpeg_compress_struct info;
    ErrorManager errors;
    Destination destination;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.output_message = onMessage;
    /* Set before jpeg_create_compress, since that call can already report an error. */
    if (setjmp(errors.escape)) {
        jpeg_destroy_compress(&info);
        return 0;
    }
    jpeg_create_compress(&info);

    /* The limit for the whole JPEG: a 1 x 1 picture gets 3 bytes, too few for the headers, so the
       result is 0. */
    destination.capacity = (size_t)width * (size_t)height * 3u;
    destination.base.next_output_byte = (JOCTET *)out;
    destination.base.free_in_buffer = destination.capacity;
    destination.base.init_destination = initDestination;
    destination.base.empty_output_buffer = emptyOutput;
    destination.base.term_destination = termDestination;
    info.dest = &destination.base;

    info.image_width = (JDIMENSION)width;
    info.image_height = (JDIMENSION)height;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    /* Derives the defaults from in_color_space, so that is set before; the quality tables come
       after, or they would be overwritten. */
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = (size_t)width * 4u;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = (JSAMPROW)((const unsigned char *)px32 + stride * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    /* Read only after jpeg_finish_compress, which writes out the last buffered bits and the end
       marker. */
    const size_t length = destination.capacity - destination.base.free_in_buffer;
    jpeg_destroy_compress(&info);
    return (uint32_t)length;
}
