/*
 * Draws the audio layer's source table onto the debug overlay. Each source that has played gets
 * one outlined row: its name, current buffer, processed and queued counts, gain, buffer label and
 * play position, then one bar per queued buffer. The mixing context's lock is held for the whole
 * table. The sync-group report is handed to the Ogg player.
 */
#include "Sound/Audio_Debug.h"

#include "Debug/Debug_Overlay.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/ZKOpenAL/ALInternal.h"

using namespace zkal;

// Column widths are measured from runs of M, so the layout follows the overlay font. A spaces the
// four number columns, B is the gain column, the label gets two C and the position one C before
// the bars start at 10 + 4A + B + 3C.
void Audio_DrawSourceDebug() {
    const float A = DebugOverlay_TextWidth("MMM");
    const float B = DebugOverlay_TextWidth("MMMMM");
    const float C = DebugOverlay_TextWidth("MMMMMMMM");
    const float H = DebugOverlay_LineHeight();
    ALCcontext_rec* context = alcGetCurrentContext();
    if (!context) return;
    constexpr unsigned kOutline = 0x0FF00000u, kWhite = 0xFFFFFFFFu, kMarker = 0xFFFF0000u;
    // The mixing thread waits while the table is read, so the picture is consistent.
    MutexLock lock(context->lock);
    DebugOverlay_PrintOutlined(10, 100, kOutline, kWhite, "Audio Debug!");
    DebugOverlay_PrintOutlined(10, 100 + H, kOutline, kWhite, "Active Sources");
    float y = 100 + 2 * H;
    // Rows follow the context's linked list from sourceFirst, each one line height apart. A source
    // in none of the three states takes no row, so the table has no gaps. The row colour is white
    // while playing, 0xFF00FFFF while paused and 0xFF0000FF once stopped.
    for (ALsource_rec* s = context->sourceFirst; s; s = s->next) {
        unsigned colour;
        if (s->state == AL_PLAYING) colour = 0xFFFFFFFFu;
        else if (s->state == AL_PAUSED) colour = 0xFF00FFFFu;
        else if (s->state == AL_STOPPED) colour = 0xFF0000FFu;
        else continue;  // never played
        const ALbuffer_rec* current = s->currentBuffer;
        DebugOverlay_PrintOutlined(10, y, kOutline, colour, "%d", static_cast<int>(s->name));
        DebugOverlay_PrintOutlined(10 + A, y, kOutline, colour, "%d", current ? static_cast<int>(current->name) : -1);
        DebugOverlay_PrintOutlined(10 + 2 * A, y, kOutline, colour, "%d", s->buffersProcessed);
        DebugOverlay_PrintOutlined(10 + 3 * A, y, kOutline, colour, "%d", s->buffersQueued);
        // Gain is printed in 16.16 fixed point: an applied gain of 0.5 prints as 32768, and 1.0
        // prints as 65536.
        DebugOverlay_PrintOutlined(10 + 4 * A, y, kOutline, colour, "%d", static_cast<int>(s->appliedGain * 65536.0f));
        DebugOverlay_PrintOutlined(10 + 4 * A + B, y, kOutline, colour, "%-10s",
                                   current && current->label ? current->label : "none");
        DebugOverlay_PrintOutlined(10 + 4 * A + B + 2 * C, y, kOutline, colour, "%08x", s->playPosition);
        float x = 10 + 4 * A + B + 3 * C;
        // Every queued buffer gets a 100-pixel bar in the row colour, placed 105 pixels after the
        // previous one and labelled with its name.
        for (const ALbuffer_rec* b = s->queueFirst; b; b = b->queueNext) {
            DebugOverlay_FillRect(x, y, 100, H, colour);
            DebugOverlay_PrintOutlined(x + 40, y, 0, kMarker, "%d", static_cast<int>(b->name));
            // The current buffer also gets a one-pixel marker that scales the play position to the
            // bar width: position 500 in a 1,000-frame buffer lands 50 pixels in.
            if (b == current) {
                // A buffer of no frames puts the marker at an infinite or undefined place; it stays
                // a float all the way to the drawing call.
                const float at = static_cast<float>(s->playPosition) * 100.0f / static_cast<float>(b->frameCount);
                DebugOverlay_FillRect(x + at, y, 1, H, kMarker);
            }
            x += 105;
        }
        y += H;
    }
}

void Audio_DrawSyncGroupDebug() { Audio_OggPlayer().DrawSyncGroupDebug(); }
