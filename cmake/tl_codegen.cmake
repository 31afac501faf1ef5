# TL code generation: mtproto/tools/tl_gen writes the schema structs and their encoders and
# decoders into the build tree from the pinned @mtcute/tl schema (node_modules, from npm ci).
# Never into the repository.
find_package(Python3 3.9 REQUIRED COMPONENTS Interpreter)

set(TL_SCHEMA_DIR ${PROJECT_SOURCE_DIR}/node_modules/@mtcute/tl)
set(TL_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
set(TL_GENERATOR ${PROJECT_SOURCE_DIR}/mtproto/tools/tl_gen/tl_gen.py)
set(TL_GENERATOR_FILES ${TL_GENERATOR} ${PROJECT_SOURCE_DIR}/mtproto/tools/tl_gen/tl_schema.py)
# Enough files for parallel builds; each one compiles in a few seconds.
set(TL_SOURCE_CHUNKS 12)
set(TL_GENERATOR_ARGS
  --api ${TL_SCHEMA_DIR}/api-schema.json
  --mtp ${TL_SCHEMA_DIR}/mtp-schema.json
  --chunks ${TL_SOURCE_CHUNKS})

foreach(schema api-schema.json mtp-schema.json)
  if(NOT EXISTS ${TL_SCHEMA_DIR}/${schema})
    message(FATAL_ERROR "${TL_SCHEMA_DIR}/${schema} is missing: run `npm ci` in ${PROJECT_SOURCE_DIR}")
  endif()
endforeach()

# The generator names its outputs (one header per type and per method); the list is read
# again whenever the schema or the generator changes.
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${TL_GENERATOR} ${TL_GENERATOR_ARGS} --list
  OUTPUT_VARIABLE TL_OUTPUT_LIST
  OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${TL_GENERATOR_FILES} ${TL_SCHEMA_DIR}/api-schema.json ${TL_SCHEMA_DIR}/mtp-schema.json)

set(TL_GENERATED_FILES)
set(TL_GENERATED_SOURCES)
foreach(path IN LISTS TL_OUTPUT_LIST)
  list(APPEND TL_GENERATED_FILES ${TL_GENERATED_DIR}/${path})
  if(path MATCHES "\\.cpp$")
    list(APPEND TL_GENERATED_SOURCES ${TL_GENERATED_DIR}/${path})
  endif()
endforeach()

add_custom_command(
  OUTPUT ${TL_GENERATED_FILES}
  COMMAND ${Python3_EXECUTABLE} ${TL_GENERATOR} ${TL_GENERATOR_ARGS} --out ${TL_GENERATED_DIR}
  DEPENDS ${TL_GENERATOR_FILES} ${TL_SCHEMA_DIR}/api-schema.json ${TL_SCHEMA_DIR}/mtp-schema.json
  COMMENT "Generating TL schema code"
  VERBATIM)

# The generated code for targets of other folders (the fuzzing build compiles it on its own).
add_custom_target(tl_generated_code DEPENDS ${TL_GENERATED_FILES})
set_property(GLOBAL PROPERTY TL_GENERATED_SOURCES ${TL_GENERATED_SOURCES})

# Adds the generated code to `target` and puts the generated include root on its public path.
function(tl_codegen_attach target)
  get_property(sources GLOBAL PROPERTY TL_GENERATED_SOURCES)
  target_sources(${target} PRIVATE ${sources})
  # -O1 halves the compile time of the generated code against -O3; decoding a 100-message
  # page stays far below its 1 ms budget (bench/tl_decode_bench).
  set_source_files_properties(${sources} TARGET_DIRECTORY ${target}
    PROPERTIES COMPILE_OPTIONS -O1 GENERATED TRUE)
  add_dependencies(${target} tl_generated_code)
  target_include_directories(${target} PUBLIC ${PROJECT_BINARY_DIR}/generated)
endfunction()
