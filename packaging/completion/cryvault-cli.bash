# bash completion for cryvault-cli: commands, verbs, options and their values.

_cryvault_cli_options()
{
    local command=$1 verb=$2
    local engine="--text --text-file --in --out --format --nouni --progress"
    case $command in
        aes) echo "$engine --mode --keylen --key --key-hex --key-file --key-hex-file --iv --iv-hex --nopadding" ;;
        gcm) echo "$engine --keylen --key --key-hex --key-file --key-hex-file --iv --iv-hex --aad --aad-file --tag-bits --old-layout --tag" ;;
        speck) echo "$engine --word-bits --key-words --mode --key --key-hex --key-file --key-hex-file --iv --iv-hex --nopadding" ;;
        salsa) echo "$engine --keylen --key --key-hex --key-file --key-hex-file --legacy-counters" ;;
        sha3) echo "$engine --bits --xof --version" ;;
        rsa)
            case $verb in
                keygen) echo "--bits --format" ;;
                encrypt) echo "--bits --format --modulus --public --scheme --hash --text --text-file --nouni" ;;
                decrypt) echo "--bits --format --modulus --private --private-file --scheme --hash --text --text-file --nouni" ;;
                sign) echo "--bits --format --modulus --private --private-file --scheme --hash --salt-len --text --text-file --nouni" ;;
                verify) echo "--bits --format --modulus --public --scheme --hash --salt-len --signature --text --text-file --nouni" ;;
                import) echo "--in --passphrase --passphrase-file --format" ;;
                export) echo "--modulus --public --private --private-file --format --out --pem --der --passphrase --passphrase-file --public-only" ;;
            esac ;;
        package)
            case $verb in
                make) echo "--info --files --out --passphrase --passphrase-file --recipient-modulus --recipient-public" ;;
                open) echo "--in --to --passphrase --passphrase-file --modulus --private --private-file" ;;
            esac ;;
        convert) echo "--from --to --format --reverse-bytes" ;;
        random) echo "--len --format" ;;
        lan)
            case $verb in
                listen) echo "--profile --password --password-file --save-dir --port --announce-port --count" ;;
                send) echo "--to --password --password-file --description --in" ;;
                discover) echo "--announce-port --timeout --password --password-file --address" ;;
            esac ;;
        cloud)
            case $verb in
                login) echo "--service --config-dir" ;;
                upload) echo "--service --config-dir --in --progress" ;;
                download) echo "--service --config-dir --out --progress" ;;
                *) echo "--service --config-dir" ;;
            esac ;;
    esac
}

_cryvault_cli()
{
    local cur prev words cword
    _init_completion || return

    local commands="aes gcm speck salsa sha3 rsa package convert random lan cloud"
    if ((cword == 1)); then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    local command=${words[1]} verb=
    local verbs=
    case $command in
        aes | gcm | speck | salsa) verbs="encrypt decrypt" ;;
        sha3) verbs="hash" ;;
        rsa) verbs="keygen encrypt decrypt sign verify import export" ;;
        package) verbs="make open" ;;
        lan) verbs="listen send discover" ;;
        cloud) verbs="ls mkdir upload download delete link login" ;;
    esac
    if [[ -n $verbs ]]; then
        if ((cword == 2)); then
            COMPREPLY=($(compgen -W "$verbs --help" -- "$cur"))
            return
        fi
        verb=${words[2]}
    fi

    case $prev in
        --in | --out | --text-file | --aad-file | --tag | --info | --files | --key-file | --key-hex-file | \
            --private-file | --passphrase-file | --password-file)
            _filedir
            return ;;
        --to)
            case $command in
                lan) _known_hosts_real -- "$cur" ;;
                package) _filedir -d ;;
                *) COMPREPLY=($(compgen -W "hexa base64 base64url base32" -- "$cur")) ;;
            esac
            return ;;
        --save-dir | --config-dir)
            _filedir -d
            return ;;
        --format)
            COMPREPLY=($(compgen -W "hexa base64 base64url base32 raw" -- "$cur"))
            return ;;
        --from)
            COMPREPLY=($(compgen -W "hexa base64 base64url base32" -- "$cur"))
            return ;;
        --mode)
            if [[ $command == speck ]]; then
                COMPREPLY=($(compgen -W "ecb cbc ofb" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "ecb cbc ofb ctr" -- "$cur"))
            fi
            return ;;
        --keylen)
            if [[ $command == salsa ]]; then
                COMPREPLY=($(compgen -W "128 256" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "128 192 256" -- "$cur"))
            fi
            return ;;
        --bits)
            if [[ $command == rsa ]]; then
                COMPREPLY=($(compgen -W "2048 3072 4096" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "224 256 384 512" -- "$cur"))
            fi
            return ;;
        --version)
            COMPREPLY=($(compgen -W "256 512" -- "$cur"))
            return ;;
        --word-bits)
            COMPREPLY=($(compgen -W "16 24 32 48 64" -- "$cur"))
            return ;;
        --key-words)
            COMPREPLY=($(compgen -W "2 3 4" -- "$cur"))
            return ;;
        --scheme)
            if [[ $verb == sign || $verb == verify ]]; then
                COMPREPLY=($(compgen -W "pss v15" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "oaep v15" -- "$cur"))
            fi
            return ;;
        --hash)
            COMPREPLY=($(compgen -W "sha1 sha256 sha384 sha512" -- "$cur"))
            return ;;
        --service)
            COMPREPLY=($(compgen -W "box dropbox gdrive onedrive" -- "$cur"))
            return ;;
        --text | --key | --key-hex | --iv | --iv-hex | --aad | --tag-bits | --salt-len | --signature | \
            --modulus | --public | --private | --passphrase | --recipient-modulus | --recipient-public | \
            --len | --profile | --password | --port | --announce-port | --count | --description | \
            --timeout | --address)
            return ;;
    esac

    if [[ $cur == -* || ($command != convert && $command != cloud && $command != lan) ]]; then
        COMPREPLY=($(compgen -W "$(_cryvault_cli_options "$command" "$verb")" -- "$cur"))
    fi
} &&
    complete -F _cryvault_cli cryvault-cli
