# Writes generated/preset_cipher.h in the build folder: the key and initial
# vector of every preset file. Shared by the desktop build and the browser's core.
# The preset cipher key and initial vector. Files written with one pair can
# only be read with the same pair, so change them only on purpose.
set(HLV_PRESET_CIPHER_KEY "0x5B1E07C9,0x6F42A8D3,0x17C5E96A,0x4A0D3B72" CACHE STRING
    "Preset cipher key: four 32-bit words, comma separated")
set(HLV_PRESET_CIPHER_IV "3C 9E 51 D7 08 B6 2F 84" CACHE STRING
    "Preset cipher initial vector: eight hex bytes, space separated")

string(REPLACE " " "" _key "${HLV_PRESET_CIPHER_KEY}")
string(REPLACE "," ";" _key_words "${_key}")
list(LENGTH _key_words _key_len)
if(NOT _key_len EQUAL 4)
  message(FATAL_ERROR "HLV_PRESET_CIPHER_KEY must be four comma-separated hex words, got '${HLV_PRESET_CIPHER_KEY}'")
endif()
foreach(_word IN LISTS _key_words)
  string(LENGTH "${_word}" _len)
  if(NOT _word MATCHES "^0[xX][0-9a-fA-F]+$" OR _len GREATER 10)
    message(FATAL_ERROR "HLV_PRESET_CIPHER_KEY word '${_word}' is not a 32-bit hex number like 0x5B1E07C9")
  endif()
endforeach()
string(REPLACE "," ", " HLV_PRESET_CIPHER_KEY_INIT "${_key}")

string(STRIP "${HLV_PRESET_CIPHER_IV}" _iv)
string(REGEX REPLACE " +" ";" _iv_bytes "${_iv}")
list(LENGTH _iv_bytes _iv_len)
if(NOT _iv_len EQUAL 8)
  message(FATAL_ERROR "HLV_PRESET_CIPHER_IV must be eight space-separated hex bytes, got '${HLV_PRESET_CIPHER_IV}'")
endif()
foreach(_byte IN LISTS _iv_bytes)
  if(NOT _byte MATCHES "^[0-9a-fA-F][0-9a-fA-F]$")
    message(FATAL_ERROR "HLV_PRESET_CIPHER_IV byte '${_byte}' is not two hex digits")
  endif()
endforeach()
list(TRANSFORM _iv_bytes PREPEND "0x")
string(REPLACE ";" ", " HLV_PRESET_CIPHER_IV_INIT "${_iv_bytes}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/../preset/preset_cipher.h.in ${CMAKE_BINARY_DIR}/generated/preset_cipher.h @ONLY)
