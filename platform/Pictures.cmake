# Raster pictures (JPEG, BMP, ICO) are decoded in this process.
target_sources(platform PRIVATE
    BmpDecoder.cpp
    BmpHeader.cpp
    BmpPixels.cpp
    IcoDecoder.cpp
    JpegBlocks.cpp
    JpegDecoder.cpp
    JpegExif.cpp
    JpegLib.cpp
    PictureFile.cpp
)
target_link_libraries(platform PRIVATE JPEG::JPEG)
