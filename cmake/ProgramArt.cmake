# The program's pictures and its data folder.
#
# tools/art/draw_art.py (Python 3 with Pillow) draws every picture of the
# windows into ${TUNER_ART_DIR} (main-skin.jpg, main-mask.bmp, logo.bmp, ...;
# the script's FIXED list names them all) and the thumbnail and hint picture
# of every instrument into ${TUNER_ART_DIR}/data/<folder>/. mask2region turns
# each window's mask into the stored region value <name>-region.bin (main,
# instrument, tuning, copy). The program's data goes beside the program:
# bin/data/<folder>/descr.txt and the instrument pictures.
#
# Consumers: add_dependencies(<target> tuner_art) and refer to the files by
# path, for example ${TUNER_ART_DIR}/main-region.bin.

include_guard(GLOBAL)

set(TUNER_ART_PYTHON /usr/bin/python3)
execute_process(COMMAND ${TUNER_ART_PYTHON} -c "import PIL"
                RESULT_VARIABLE pil_missing OUTPUT_QUIET ERROR_QUIET)
if(NOT pil_missing EQUAL 0)
  message(FATAL_ERROR
    "The program's pictures are drawn at build time by ${TUNER_ART_PYTHON} with Pillow, "
    "and '${TUNER_ART_PYTHON} -c \"import PIL\"' fails. Install python3-pil (scripts/setup.sh does).")
endif()

set(TUNER_ART_DIR ${CMAKE_BINARY_DIR}/art CACHE INTERNAL "The program's pictures, drawn at build time")

if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(art_bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
else()
  set(art_bin ${CMAKE_BINARY_DIR}/bin)
endif()

set(art_scripts_dir ${CMAKE_SOURCE_DIR}/tools/art)
set(art_data_dir ${CMAKE_SOURCE_DIR}/data)
file(GLOB art_scripts CONFIGURE_DEPENDS ${art_scripts_dir}/*.py)
list(REMOVE_ITEM art_scripts ${art_scripts_dir}/check_art.py)
file(GLOB art_descriptions CONFIGURE_DEPENDS ${art_data_dir}/*/descr.txt)

# Which files the script writes follows from the description files (the
# pictures they name) and the script's own list.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${art_scripts_dir}/draw_art.py ${art_descriptions})
execute_process(COMMAND ${TUNER_ART_PYTHON} ${art_scripts_dir}/draw_art.py --list ${art_data_dir}
                OUTPUT_VARIABLE art_listing RESULT_VARIABLE art_failed ERROR_VARIABLE art_errors)
if(NOT art_failed EQUAL 0)
  message(FATAL_ERROR "draw_art.py --list failed: ${art_errors}")
endif()
string(REGEX REPLACE "\n$" "" art_listing "${art_listing}")
string(REPLACE "\n" ";" art_listing "${art_listing}")

set(art_files "")
foreach(rel ${art_listing})
  list(APPEND art_files ${TUNER_ART_DIR}/${rel})
endforeach()
add_custom_command(
  OUTPUT ${art_files}
  COMMAND ${TUNER_ART_PYTHON} ${art_scripts_dir}/draw_art.py ${TUNER_ART_DIR} ${art_data_dir}
  DEPENDS ${art_scripts} ${art_descriptions}
  COMMENT "Drawing the program's pictures"
  VERBATIM)

# The windows' regions, as the region form stores them.
set(art_regions "")
foreach(name main instrument tuning copy)
  set(mask ${TUNER_ART_DIR}/${name}-mask.bmp)
  set(region ${TUNER_ART_DIR}/${name}-region.bin)
  add_custom_command(
    OUTPUT ${region}
    COMMAND mask2region ${mask} ${region}
    DEPENDS mask2region ${mask}
    COMMENT "Region of ${name}-mask.bmp"
    VERBATIM)
  list(APPEND art_regions ${region})
endforeach()

# The data folder beside the program. The program writes the Custom tunings
# back into its copy of descr.txt, so a copy is replaced only when its source
# is newer than it.
set(art_data_copies "")
foreach(descr ${art_descriptions})
  get_filename_component(folder_path ${descr} DIRECTORY)
  get_filename_component(folder ${folder_path} NAME)
  set(copy ${art_bin}/data/${folder}/descr.txt)
  add_custom_command(
    OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${art_bin}/data/${folder}
    COMMAND ${CMAKE_COMMAND} -E copy ${descr} ${copy}
    DEPENDS ${descr}
    COMMENT "data/${folder}/descr.txt beside the program"
    VERBATIM)
  list(APPEND art_data_copies ${copy})
endforeach()
foreach(rel ${art_listing})
  if(rel MATCHES "^data/")
    get_filename_component(folder ${art_bin}/${rel} DIRECTORY)
    add_custom_command(
      OUTPUT ${art_bin}/${rel}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${CMAKE_COMMAND} -E copy ${TUNER_ART_DIR}/${rel} ${art_bin}/${rel}
      DEPENDS ${TUNER_ART_DIR}/${rel}
      VERBATIM)
    list(APPEND art_data_copies ${art_bin}/${rel})
  endif()
endforeach()

add_custom_target(tuner_art ALL DEPENDS ${art_files} ${art_regions} ${art_data_copies})

# The pictures' promises: two runs give the same bytes, the masks and regions
# hold every component of their windows, the display areas are black, the
# staff pictures fit the staff, the key pixels are where the controls look.
add_test(NAME art_check
         COMMAND ${TUNER_ART_PYTHON} ${art_scripts_dir}/check_art.py
                 ${TUNER_ART_DIR} ${art_data_dir} ${art_bin}/data)
set_tests_properties(art_check PROPERTIES TIMEOUT 120)
