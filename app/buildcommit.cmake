# Writes the source that names the commit being built. Run at every build; the file is only
# rewritten when the commit changes, so an unchanged commit recompiles nothing.
execute_process(COMMAND git describe --always --dirty --abbrev=12 --exclude "*"
    WORKING_DIRECTORY "${SOURCE_DIR}"
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR NOT commit)
    set(commit "unknown")
endif()
set(content "#include \"app/buildinfo.h\"\n\nconst char *buildVersion() {\n    return \"${VERSION}\";\n}\n\nconst char *buildCommit() {\n    return \"${commit}\";\n}\n")
file(WRITE "${OUTPUT}.new" "${content}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
