# Writes the demo CD into CD. Run by the demo_cd target (cmake -P): gathers
# the product folder in PRODUCT, then lets installset-make lay out the CD.
file(REMOVE_RECURSE ${PRODUCT} ${CD})
file(MAKE_DIRECTORY ${PRODUCT})

foreach(pair ${FILES})
  string(REGEX REPLACE "=.*$" "" target ${pair})
  string(REGEX REPLACE "^[^=]*=" "" source ${pair})
  get_filename_component(directory ${PRODUCT}/${target} DIRECTORY)
  file(MAKE_DIRECTORY ${directory})
  file(COPY_FILE ${source} ${PRODUCT}/${target})
endforeach()

foreach(pair ${TEXTS})
  string(REGEX REPLACE "=.*$" "" target ${pair})
  string(REGEX REPLACE "^[^=]*=" "" source ${pair})
  file(READ ${source} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${PRODUCT}/${target} "${text}")
endforeach()

# The sound pack: 3 MiB made here rather than kept in the repository.
set(block "TONEBENCH demo sound pack: one 64-byte block of made-up data..\r\n")
string(LENGTH "${block}" block_length)
if(NOT block_length EQUAL 64)
  message(FATAL_ERROR "sound pack block is ${block_length} bytes, not 64")
endif()
string(REPEAT "${block}" 49152 pack)
file(WRITE ${PRODUCT}/DATA/SOUNDS.PAK "${pack}")

execute_process(COMMAND ${INSTALLSET_MAKE} ${PRODUCT} ${CD} --template ${TEMPLATE}
                RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "installset-make could not lay out the demo CD")
endif()
file(COPY_FILE ${INSTALLER} ${CD}/install)

file(WRITE ${CD}/.assembled "")
