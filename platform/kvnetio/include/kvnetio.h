/*
 * kvnetio - uncompressed IP video senders.
 *
 * A sender sends each video frame as RTP over UDP with the payload of
 * uncompressed video (RFC 4175): 90 kHz timestamps, one line segment per
 * packet, the marker bit on a frame's last packet, 16-bit sequence numbers
 * extended to 32 bits in the payload header. Pixel groups follow the
 * uncompressed type: "BGRA" sends 4 bytes per pixel as given.
 *
 * Sender settings record (1076 bytes): stream name at 0, source address at
 * 256, source port (int32) at 512, destination address at 516, destination
 * port (int32) at 772, interface address at 776; texts NUL-terminated.
 *
 * All functions may be called from any thread, one thread per sender.
 * Link with -lkvnetio.
 */
#ifndef KVNETIO_H
#define KVNETIO_H

#include <dframe.h>
#include <hkxrecords.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Creates a sender for frames of the video record's size (width, height,
 * rate at 1084/1088). protocol: 0 RTP/UDP. Null on a bad record or address. */
void *kvnetioCreateSender(const void *settings, uint32_t reserved1, uint32_t reserved2,
                          uint32_t protocol, const HKXVIDEO *video, uint32_t reserved3,
                          uint32_t reserved4);
/* Sets the pixel format of the frames handed in (fourcc "BGRA"). 0 or -1. */
int kvnetioSetUncompressedType(void *sender, uint32_t fourcc, uint32_t flags);
/* Sends one frame (buffer, dataSize) of the record; frame is its number.
 * 0, or nonzero when the frame is short or the network refuses it. */
int kvnetioAddVideo(void *sender, DFRAME *frame, uint32_t count, DFRAME *reserved);
int kvnetioCloseSender(void *sender);

#ifdef __cplusplus
}
#endif

#endif
