/*
 * Renders the input as SVG and checks the picture; a PictureError refusal passes.
 */
#include "FuzzSupport.h"
#include "PictureChecks.h"
#include "PictureFile.h"
#include "SvgDecoder.h"

void FuzzSvg(FuzzInput input) {
    try {
        CheckDecoded(RenderSvg(Bytes(input), QString(), FuzzMemoryLimit).Image);
    } catch (const PictureError&) {
    }
}
