# Writes the version note (an SHT_NOTE section) that stands in for a version resource.
string(REPLACE "." "," _hf_file_version_list "${HARROWFINCH_FILE_VERSION}")
string(REPLACE "." "," _hf_product_version_list "${HARROWFINCH_PRODUCT_VERSION}")
set(HARROWFINCH_VERSION_NOTE_SOURCE ${CMAKE_BINARY_DIR}/generated/versionnote.S)
configure_file(${CMAKE_CURRENT_LIST_DIR}/versionnote.S.in ${HARROWFINCH_VERSION_NOTE_SOURCE} @ONLY)

function(harrowfinch_add_version_note target)
    target_sources(${target} PRIVATE ${HARROWFINCH_VERSION_NOTE_SOURCE})
endfunction()
