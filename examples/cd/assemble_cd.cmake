# Writes the demo CD into CD. Run by the demo_cd target (cmake -P).
file(REMOVE_RECURSE ${CD})
file(MAKE_DIRECTORY ${CD})

file(COPY ${INSTALLER} DESTINATION ${CD})

foreach(pair ${FILES})
  string(REGEX REPLACE "=.*$" "" target ${pair})
  string(REGEX REPLACE "^[^=]*=" "" source ${pair})
  get_filename_component(directory ${CD}/${target} DIRECTORY)
  file(MAKE_DIRECTORY ${directory})
  file(COPY_FILE ${source} ${CD}/${target})
endforeach()

foreach(pair ${TEXTS})
  string(REGEX REPLACE "=.*$" "" target ${pair})
  string(REGEX REPLACE "^[^=]*=" "" source ${pair})
  file(READ ${source} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${CD}/${target} "${text}")
endforeach()

# The sound pack: 3 MiB made here rather than kept in the repository.
set(block "TONEBENCH demo sound pack: one 64-byte block of made-up data..\r\n")
string(LENGTH "${block}" block_length)
if(NOT block_length EQUAL 64)
  message(FATAL_ERROR "sound pack block is ${block_length} bytes, not 64")
endif()
string(REPEAT "${block}" 49152 pack)
file(WRITE ${CD}/TONEBNCH/DATA/SOUNDS.PAK "${pack}")

# The tag file that marks this CD as disk 1 (DISKIDENTIFY "DISK").
file(WRITE ${CD}/TONEBNCH/DISK1 "TONEBENCH demo CD, disk 1\r\n")

file(WRITE ${CD}/.assembled "")
