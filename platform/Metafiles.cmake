# Metafiles (EMF, WMF) are drawn by the helper program mozaikon-metafile, which the client starts per file.
add_subdirectory(metafile)
target_sources(platform PRIVATE MetafileLoader.cpp)
add_dependencies(platform mozaikon-metafile)
# The client looks for the helper beside the running program first, then where this build put it.
set_source_files_properties(MetafileLoader.cpp PROPERTIES
    COMPILE_DEFINITIONS "MOZAIKON_METAFILE_HELPER=\"$<TARGET_FILE:mozaikon-metafile>\"")
