/*
 * Assembles big-endian numbers from bytes fetched through read; if only 0x12 is left, readUInt16BE
 * gives 0x1200.
 */
#include "patches/archive/Input.h"

namespace tessel::tsl
{
uint16_t Input::readUInt16BE()
{
    uint8_t b[2] = {};
    read (b, 2);
    return uint16_t ((b[0] << 8) | b[1]);
}

uint32_t Input::readUInt32BE()
{
    uint8_t b[4] = {};
    read (b, 4);
    return (uint32_t (b[0]) << 24) | (uint32_t (b[1]) << 16) | (uint32_t (b[2]) << 8) | uint32_t (b[3]);
}

uint8_t Input::readByte()
{
    uint8_t b = 0;
    read (&b, 1);
    return b;
}
}
